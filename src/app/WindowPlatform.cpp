#include "WindowPlatform.h"

#include "AppTexts.h"
#include "base/QtTextBridge.h"
#include "platform/VisibleText.h"

#include <QList>
#include <QStringList>

namespace quellmoor::app {

using WindowSystem = platform::DisplayProbe::WindowSystem;

namespace {
constexpr char QtPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char WaylandVariable[] = "WAYLAND_DISPLAY";
constexpr char X11Variable[] = "DISPLAY";
constexpr char QtX11Platform[] = "xcb";
constexpr char QtWaylandPlatform[] = "wayland";

// How a variable is named in the line that says no display can be reached.
QString described(const char* name, const QByteArray& value) {
    const QString variable = QLatin1StringView(name);
    if (value.isEmpty())
        return QString(CommandLineTexts::VariableUnset).arg(variable);
    return QString(CommandLineTexts::VariableValue)
        .arg(variable, platform::VisibleText::visible(QString::fromLocal8Bit(value)));
}

WindowPlatform unreachable(const QString& problem) {
    return {false, {}, problem};
}

WindowPlatform unreachable(const QStringList& variables) {
    return unreachable(QString(CommandLineTexts::NoDisplayReached)
                           .arg(variables.join(CommandLineTexts::VariableSeparator)));
}

// What Qt has, for the line that says it lacks the plugin asked for.
QString installedList(const QStringList& installed) {
    return installed.isEmpty() ? QString(CommandLineTexts::NoPluginsInstalled)
                               : installed.join(CommandLineTexts::VariableSeparator);
}

// The plugin names of a QT_QPA_PLATFORM list, "name:arguments;name:arguments", that Qt has:
// as Qt does, in lower case, passing over the ones it does not have.
QList<QByteArray> installedPluginNames(const QByteArray& qtPlatform, const QStringList& installed) {
    QList<QByteArray> names;
    for (const QByteArray& entry : qtPlatform.split(';')) {
        const qsizetype argumentsStart = entry.indexOf(':');
        const QByteArray name = (argumentsStart < 0 ? entry : entry.left(argumentsStart)).toLower();
        if (!name.isEmpty() && installed.contains(QString::fromLatin1(name)))
            names.append(name);
    }
    return names;
}

// The user's own list: Qt tries its plugins in order, so one that can connect is enough. A
// plugin that needs no display server (offscreen, vnc, eglfs) is Qt's to judge. A list that
// names no plugin Qt has would end Qt with an abort.
WindowPlatform chosenByUser(const DisplayEnvironment& environment,
                            const platform::DisplayProbe& probe) {
    const QStringList installed = base::qtTextList(probe.qtPlatformPlugins());
    const QList<QByteArray> names = installedPluginNames(environment.qtPlatform, installed);
    if (names.isEmpty())
        return unreachable(QString(CommandLineTexts::NoPluginNamed)
                               .arg(described(QtPlatformVariable, environment.qtPlatform),
                                    installedList(installed)));
    bool wantsWayland = false;
    bool wantsX11 = false;
    for (const QByteArray& name : names) {
        if (name.startsWith(QtWaylandPlatform))
            wantsWayland = true;
        else if (name == QtX11Platform)
            wantsX11 = true;
        else
            return {true, {}, {}};
    }
    if ((wantsWayland && probe.canConnect(WindowSystem::Wayland)) ||
        (wantsX11 && probe.canConnect(WindowSystem::X11)))
        return {true, {}, {}};
    QStringList tried{described(QtPlatformVariable, environment.qtPlatform)};
    if (wantsWayland)
        tried.append(described(WaylandVariable, environment.waylandDisplay));
    if (wantsX11)
        tried.append(described(X11Variable, environment.x11Display));
    return unreachable(tried);
}
} // namespace

DisplayEnvironment DisplayEnvironment::ofThisProcess() {
    return {qgetenv(QtPlatformVariable), qgetenv(WaylandVariable), qgetenv(X11Variable)};
}

WindowPlatform WindowPlatform::choose(const DisplayEnvironment& environment,
                                      const platform::DisplayProbe& probe) {
    // Qt takes an empty QT_QPA_PLATFORM as unset.
    if (!environment.qtPlatform.isEmpty())
        return chosenByUser(environment, probe);
    const bool x11Named = !environment.x11Display.isEmpty();
    const bool waylandNamed = !environment.waylandDisplay.isEmpty();
    if (!x11Named && !waylandNamed)
        return unreachable(QString(CommandLineTexts::NoDisplayNamed));
    // A display that answers is of no use without the plugin that Qt would need for it.
    const QStringList installed = base::qtTextList(probe.qtPlatformPlugins());
    const bool x11Answers = x11Named && probe.canConnect(WindowSystem::X11);
    if (x11Answers && installed.contains(QLatin1StringView(QtX11Platform)))
        return {true, QtX11Platform, {}};
    const bool waylandAnswers = waylandNamed && probe.canConnect(WindowSystem::Wayland);
    if (waylandAnswers && installed.contains(QLatin1StringView(QtWaylandPlatform)))
        return {true, QtWaylandPlatform, {}};
    if (x11Answers || waylandAnswers)
        return unreachable(
            QString(CommandLineTexts::NoPluginForDisplay)
                .arg(QLatin1StringView(x11Answers ? QtX11Platform : QtWaylandPlatform),
                     installedList(installed)));
    QStringList tried;
    if (waylandNamed)
        tried.append(described(WaylandVariable, environment.waylandDisplay));
    if (x11Named)
        tried.append(described(X11Variable, environment.x11Display));
    return unreachable(tried);
}

} // namespace quellmoor::app
