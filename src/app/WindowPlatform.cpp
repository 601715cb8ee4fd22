#include "WindowPlatform.h"

#include "AppTexts.h"
#include "base/Placeholders.h"
#include "platform/VisibleTextUtf8.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace quellmoor::app {

using WindowSystem = platform::DisplayProbe::WindowSystem;

namespace {
constexpr char QtPlatformVariable[] = "QT_QPA_PLATFORM";
constexpr char WaylandVariable[] = "WAYLAND_DISPLAY";
constexpr char X11Variable[] = "DISPLAY";
constexpr char QtX11Platform[] = "xcb";
constexpr char QtWaylandPlatform[] = "wayland";

using Names = std::vector<std::string>;

bool contains(const Names& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const Names& texts) {
    std::string result;
    for (const std::string& text : texts) {
        if (!result.empty())
            result += CommandLineTexts::VariableSeparator;
        result += text;
    }
    return result;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// How a variable is named in the line that says no display can be reached.
std::string described(const char* name, const std::string& value) {
    if (value.empty())
        return base::fillPlaceholders(CommandLineTexts::VariableUnset, name);
    return base::fillPlaceholders(CommandLineTexts::VariableValue, name,
                                  platform::VisibleText::visible(value));
}

WindowPlatform unreachable(std::string problem) {
    return {false, {}, std::move(problem)};
}

WindowPlatform unreachable(const Names& variables) {
    return unreachable(
        base::fillPlaceholders(CommandLineTexts::NoDisplayReached, joined(variables)));
}

// What Qt has, for the line that says it lacks the plugin asked for.
std::string installedList(const Names& installed) {
    return installed.empty() ? std::string(CommandLineTexts::NoPluginsInstalled)
                             : joined(installed);
}

// The plugin names of a QT_QPA_PLATFORM list, "name:arguments;name:arguments", that Qt has:
// as Qt does, in lower case, passing over the ones it does not have.
Names installedPluginNames(const std::string& qtPlatform, const Names& installed) {
    Names names;
    for (std::size_t from = 0; from <= qtPlatform.size();) {
        std::size_t end = qtPlatform.find(';', from);
        if (end == std::string::npos)
            end = qtPlatform.size();
        const std::string entry = qtPlatform.substr(from, end - from);
        const std::string name = lowerAscii(entry.substr(0, entry.find(':')));
        if (!name.empty() && contains(installed, name))
            names.push_back(name);
        from = end + 1;
    }
    return names;
}

// The user's own list: Qt tries its plugins in order, so one that can connect is enough. A
// plugin that needs no display server (offscreen, vnc, eglfs) is Qt's to judge. A list that
// names no plugin Qt has would end Qt with an abort.
WindowPlatform chosenByUser(const DisplayEnvironment& environment,
                            const platform::DisplayProbe& probe) {
    const Names installed = probe.qtPlatformPlugins();
    const Names names = installedPluginNames(environment.qtPlatform, installed);
    if (names.empty())
        return unreachable(base::fillPlaceholders(
            CommandLineTexts::NoPluginNamed, described(QtPlatformVariable, environment.qtPlatform),
            installedList(installed)));
    bool wantsWayland = false;
    bool wantsX11 = false;
    for (const std::string& name : names) {
        if (name.starts_with(QtWaylandPlatform))
            wantsWayland = true;
        else if (name == QtX11Platform)
            wantsX11 = true;
        else
            return {true, {}, {}};
    }
    if ((wantsWayland && probe.canConnect(WindowSystem::Wayland)) ||
        (wantsX11 && probe.canConnect(WindowSystem::X11)))
        return {true, {}, {}};
    Names tried{described(QtPlatformVariable, environment.qtPlatform)};
    if (wantsWayland)
        tried.push_back(described(WaylandVariable, environment.waylandDisplay));
    if (wantsX11)
        tried.push_back(described(X11Variable, environment.x11Display));
    return unreachable(tried);
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
} // namespace

DisplayEnvironment DisplayEnvironment::ofThisProcess() {
    return {variable(QtPlatformVariable), variable(WaylandVariable), variable(X11Variable)};
}

WindowPlatform WindowPlatform::choose(const DisplayEnvironment& environment,
                                      const platform::DisplayProbe& probe) {
    // Qt takes an empty QT_QPA_PLATFORM as unset.
    if (!environment.qtPlatform.empty())
        return chosenByUser(environment, probe);
    const bool x11Named = !environment.x11Display.empty();
    const bool waylandNamed = !environment.waylandDisplay.empty();
    if (!x11Named && !waylandNamed)
        return unreachable(std::string(CommandLineTexts::NoDisplayNamed));
    // A display that answers is of no use without the plugin that Qt would need for it.
    const Names installed = probe.qtPlatformPlugins();
    const bool x11Answers = x11Named && probe.canConnect(WindowSystem::X11);
    if (x11Answers && contains(installed, QtX11Platform))
        return {true, QtX11Platform, {}};
    const bool waylandAnswers = waylandNamed && probe.canConnect(WindowSystem::Wayland);
    if (waylandAnswers && contains(installed, QtWaylandPlatform))
        return {true, QtWaylandPlatform, {}};
    if (x11Answers || waylandAnswers)
        return unreachable(base::fillPlaceholders(CommandLineTexts::NoPluginForDisplay,
                                                  x11Answers ? QtX11Platform : QtWaylandPlatform,
                                                  installedList(installed)));
    Names tried;
    if (waylandNamed)
        tried.push_back(described(WaylandVariable, environment.waylandDisplay));
    if (x11Named)
        tried.push_back(described(X11Variable, environment.x11Display));
    return unreachable(tried);
}

} // namespace quellmoor::app
