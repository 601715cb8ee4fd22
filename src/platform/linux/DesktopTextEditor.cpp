// GIO first: its headers name struct members "signals", which Qt's headers define as a macro.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "DesktopTextEditor.h"
#include "base/Placeholders.h"
#include "base/QtTextBridge.h"
#include "base/Translate.h"
#include "platform/PlatformTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <vector>

namespace quellmoor::platform {

namespace {
constexpr char PlainText[] = "text/plain";

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using Handlers = std::vector<GObjectPtr<GAppInfo>>;

bool contains(const Handlers& handlers, GAppInfo* handler) {
    for (const auto& known : handlers)
        if (g_app_info_equal(known.get(), handler))
            return true;
    return false;
}

// The default handler first, then the others that declare plain text, each once.
Handlers plainTextHandlers() {
    Handlers handlers;
    if (GAppInfo* preferred = g_app_info_get_default_for_type(PlainText, FALSE))
        handlers.emplace_back(preferred);
    GList* recommended = g_app_info_get_recommended_for_type(PlainText);
    for (GList* item = recommended; item; item = item->next) {
        GObjectPtr<GAppInfo> handler(static_cast<GAppInfo*>(item->data));
        if (!contains(handlers, handler.get()))
            handlers.push_back(std::move(handler));
    }
    g_list_free(recommended); // its references now belong to the handlers
    return handlers;
}

// GLib's texts are UTF-8 already; a handler may lack both an id and a name.
std::string nameOf(GAppInfo* handler) {
    if (const char* id = g_app_info_get_id(handler))
        return id;
    const char* name = g_app_info_get_name(handler);
    return name ? name : "";
}

bool needsTerminal(GAppInfo* handler) {
    return G_IS_DESKTOP_APP_INFO(handler) &&
           g_desktop_app_info_get_boolean(G_DESKTOP_APP_INFO(handler),
                                          G_KEY_FILE_DESKTOP_KEY_TERMINAL);
}

// GIO expands the entry's Exec line itself and spawns the program without a shell, the file as
// one argument (as a path or a file: URI, whichever the entry asks for). Its spawn reaps the
// child through an intermediate process, so the editor is not left to this program to wait for.
MaybeError launch(GAppInfo* handler, const QString& path) {
    const QByteArray localPath = QFile::encodeName(path);
    const GObjectPtr<GFile> file(g_file_new_for_path(localPath.constData()));
    GList files{file.get(), nullptr, nullptr};
    GError* error = nullptr;
    if (g_app_info_launch(handler, &files, nullptr, &error))
        return std::nullopt;
    std::string reason =
        base::fillPlaceholders(base::tr(EditorTexts::NotStarted), nameOf(handler), error->message);
    g_error_free(error);
    return reason;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string whole;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            whole += separator;
        whole += parts[i];
    }
    return whole;
}

// Relative and empty entries of PATH are dropped: they would run programs from whatever folder
// this program happens to be in.
QString findOnPath(const QString& name) {
    QStringList folders;
    for (const QString& folder : qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    // An empty list would make Qt search the PATH after all.
    return folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
}

MaybeError startDetached(const QString& program, const QString& path) {
    QProcess process;
    process.setProgram(program);
    process.setArguments({path});
    // The editor is a program of its own and must not read from this program's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return std::nullopt;
    return base::fillPlaceholders(base::tr(EditorTexts::NotStarted), base::toUtf8(program),
                                  base::toUtf8(process.errorString()));
}
} // namespace

const QStringList& DesktopTextEditor::knownEditors() {
    static const QStringList editors = {
        QStringLiteral("gnome-text-editor"),
        QStringLiteral("gedit"),
        QStringLiteral("kate"),
        QStringLiteral("kwrite"),
        QStringLiteral("mousepad"),
        QStringLiteral("pluma"),
        QStringLiteral("xed"),
        QStringLiteral("featherpad"),
        QStringLiteral("leafpad"),
        QStringLiteral("geany"),
    };
    return editors;
}

MaybeError DesktopTextEditor::openInTextEditor(const std::string& utf8Path) {
    const QString path = base::fromUtf8(utf8Path);
    if (path.isEmpty())
        return std::string(base::tr(EditorTexts::NoFile));
    // Anchored here, a name starting with '-' cannot pass for an option.
    const QString target = QDir::isAbsolutePath(path) ? path : QDir::current().filePath(path);
    Failures failures;
    if (!openWithHandler(target, failures) && !openWithKnownEditor(target, failures))
        return joined(failures, base::tr(EditorTexts::Separator));
    return std::nullopt;
}

bool DesktopTextEditor::openWithHandler(const QString& path, Failures& failures) {
    const Handlers handlers = plainTextHandlers();
    if (handlers.empty())
        failures.emplace_back(base::tr(EditorTexts::NoHandler));
    for (const auto& handler : handlers) {
        if (needsTerminal(handler.get())) {
            failures.push_back(base::fillPlaceholders(base::tr(EditorTexts::NeedsTerminal),
                                                      nameOf(handler.get())));
            continue;
        }
        const MaybeError failure = launch(handler.get(), path);
        if (!failure)
            return true;
        failures.push_back(*failure);
    }
    return false;
}

bool DesktopTextEditor::openWithKnownEditor(const QString& path, Failures& failures) {
    bool found = false;
    for (const QString& editor : knownEditors()) {
        const QString program = findOnPath(editor);
        if (program.isEmpty())
            continue;
        found = true;
        const MaybeError failure = startDetached(program, path);
        if (!failure)
            return true;
        failures.push_back(*failure);
    }
    if (!found)
        failures.push_back(base::fillPlaceholders(base::tr(EditorTexts::NoKnownEditor),
                                                  base::toUtf8(knownEditors().join(u", "))));
    return false;
}

} // namespace quellmoor::platform
