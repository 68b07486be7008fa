/*
 * Converts window state between the maps QML uses and the m_Settings store. The main window's
 * corners are kept as fractions of the primary screen, so reading multiplies by the measured size
 * and writing divides by it, while tool windows keep plain numbers under a prefix of their own.
 * Folders pass through the command layer in both directions: a read hands it the stored ones, a
 * write stores what it holds. Without a store, reads return defaults and writers do nothing. Each
 * writer ends in SyncSettings, which reports a failed save.
 */
#include "jsengine/JSWrapperFenlo.h"

#include "command/CommandImpl.h"
#include "command/SettingsFileCheck.h"
#include "command/logger/Logger.h"
#include "jsengine/GAnalytics.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace velk::jsengine {

namespace window_settings {
// Doubles, so that dividing integer pixel positions by them keeps the fraction.
struct ScreenSize {
    double width = 1.0;
    double height = 1.0;
};

// The primary screen's size in pixels; 1 × 1 without a screen, so that no division is by zero.
ScreenSize MeasureScreen()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect geometry = screen->geometry();
    // An empty geometry would give 0 here; raising it to 1 keeps the divisions in the callers
    // defined.
    return { static_cast<double>(std::max(geometry.width(), 1)), static_cast<double>(std::max(geometry.height(), 1)) };
}

// Pairs a settings key with the command layer's getter and setter. The read and write loops both
// walk the table, so one new row is loaded as well as saved.
struct Folder {
    const char* key;
    QString (*get)();
    void (*set)(const QString&);
};

const Folder kFolders[] = {
    { "lastOpenedSavedFolder", &command::CommandImpl::GetLastOpenedSavedFolder,
        &command::CommandImpl::SetLastOpenedSavedFolder },
    { "lastImportedFolder", &command::CommandImpl::GetLastImportedFolder,
        &command::CommandImpl::SetLastImportedFolder },
    { "lastExportedFolder", &command::CommandImpl::GetLastExportedFolder,
        &command::CommandImpl::SetLastExportedFolder },
};

// Prefix "pw" with suffix "_x" gives "pw_x", the name used in the store and in the QML map alike.
QString Key(const QString& prefix, const char* suffix)
{
    return prefix + QLatin1String(suffix);
}
} // namespace window_settings

QVariant JSWrapperFenlo::readMWSettings(int minWidth, int minHeight)
{
    const window_settings::ScreenSize screen = window_settings::MeasureScreen();
    // px and py are the top left corner, qx and qy the bottom right one, all as fractions of the
    // screen.
    const double px = StoredValue(QStringLiteral("px"), 0.0).toDouble();
    const double py = StoredValue(QStringLiteral("py"), 0.0).toDouble();
    // With nothing stored the window starts at the origin in its minimum size: minWidth 960 on a
    // screen 1920 wide gives 0.5. The cap at 1.0 keeps that default within the screen when the
    // minimum is larger than it.
    const double defaultQx = std::min(minWidth / screen.width, 1.0);
    const double defaultQy = std::min(minHeight / screen.height, 1.0);
    const double qx = StoredValue(QStringLiteral("qx"), defaultQx).toDouble();
    const double qy = StoredValue(QStringLiteral("qy"), defaultQy).toDouble();

    QVariantMap result;
    const int x = static_cast<int>(screen.width * px);
    const int y = static_cast<int>(screen.height * py);
    result.insert(QStringLiteral("x"), x);
    result.insert(QStringLiteral("y"), y);
    // The right edge less the left one: px 0.25 and qx 0.75 on 1920 pixels give x 480 and width
    // 1440 - 480 = 960. Subtracting the already truncated x keeps its rounding from shifting the
    // right edge.
    result.insert(QStringLiteral("width"), static_cast<int>(screen.width * qx - x));
    result.insert(QStringLiteral("height"), static_cast<int>(screen.height * qy - y));
    result.insert(QStringLiteral("visibility"), StoredValue(QStringLiteral("visibility"), 4).toInt());
    result.insert(
        QStringLiteral("hideGettingStarted"), StoredValue(QStringLiteral("hideGettingStarted"), false).toBool());
    // A missing entry reads as 1, which does not resume the screen views below; only the value 2
    // does.
    const int consent = StoredValue(QStringLiteral("collectUsageData"), 1).toInt();
    result.insert(QStringLiteral("collectUsageData"), consent);
    result.insert(QStringLiteral("nbLaunches"), StoredValue(QStringLiteral("nbLaunches"), 1).toInt());

    GAnalytics* analytics = GAnalytics::GetInstance();
    if (consent == 2)
        analytics->ResumeScreenViews();

    for (const window_settings::Folder& folder : window_settings::kFolders) {
        const QString key = QLatin1String(folder.key);
        // The command layer stores the folder holding what it is given: a folder URL with a trailing "/" is
        // stored as it was written.
        if (m_Settings && m_Settings->contains(key))
            folder.set(m_Settings->value(key).toString() + QLatin1Char('/'));
        // Taken from the command layer and not from the store, so the map also has a folder when
        // none was stored, and shows it in the form the setter left it.
        result.insert(key, folder.get());
    }
    return result;
}

// Expects the whole map that readMWSettings returns: an absent number is stored as 0 and an absent
// switch as false, replacing what was there. The folders in the map are ignored, as the command
// layer has the current ones.
void JSWrapperFenlo::writeMWSettings(QVariant settings)
{
    if (!m_Settings)
        return;
    const QVariantMap map = settings.toMap();
    const window_settings::ScreenSize screen = window_settings::MeasureScreen();
    const int x = map.value(QStringLiteral("x")).toInt();
    const int y = map.value(QStringLiteral("y")).toInt();
    const int width = map.value(QStringLiteral("width")).toInt();
    const int height = map.value(QStringLiteral("height")).toInt();
    m_Settings->setValue(QStringLiteral("px"), x / screen.width);
    m_Settings->setValue(QStringLiteral("py"), y / screen.height);
    // Stores the right edge, not the width: x 480 and width 960 on 1920 pixels give 0.75. The
    // reader subtracts x again, so the two must change together.
    m_Settings->setValue(QStringLiteral("qx"), (x + width) / screen.width);
    m_Settings->setValue(QStringLiteral("qy"), (y + height) / screen.height);
    m_Settings->setValue(QStringLiteral("visibility"), map.value(QStringLiteral("visibility")).toInt());
    m_Settings->setValue(
        QStringLiteral("hideGettingStarted"), map.value(QStringLiteral("hideGettingStarted")).toBool());
    m_Settings->setValue(QStringLiteral("collectUsageData"), map.value(QStringLiteral("collectUsageData")).toInt());
    // The count advances here and not on reading: a first read yields 1, and writing that map back
    // stores 2 for the next one.
    m_Settings->setValue(QStringLiteral("nbLaunches"), map.value(QStringLiteral("nbLaunches")).toInt() + 1);
    for (const window_settings::Folder& folder : window_settings::kFolders)
        m_Settings->setValue(QLatin1String(folder.key), folder.get());
    SyncSettings();
}

// Empties the store for the tool windows too, not just the main one. The command layer's folders
// are not reset, so the next writeMWSettings stores them again.
void JSWrapperFenlo::clearMWSettings()
{
    if (!m_Settings)
        return;
    m_Settings->clear();
    SyncSettings();
}

// The returned keys carry the prefix, as in "pw_x", "pw_y" and "pw_expanded". A coordinate without
// a stored value comes back as -1. No scaling by the screen takes place here or in the matching
// write.
QVariant JSWrapperFenlo::ReadToolWindowSettings(const QString& prefix)
{
    QVariantMap result;
    for (const char* suffix : { "_x", "_y" }) {
        const QString key = window_settings::Key(prefix, suffix);
        result.insert(key, StoredValue(key, -1.0).toDouble());
    }
    const QString expanded = window_settings::Key(prefix, "_expanded");
    result.insert(expanded, StoredValue(expanded, false).toBool());
    return result;
}

// Looks the values up by the same prefixed keys that ReadToolWindowSettings returns; a coordinate
// under another name is stored as 0.
void JSWrapperFenlo::WriteToolWindowSettings(const QString& prefix, const QVariant& settings)
{
    if (!m_Settings)
        return;
    const QVariantMap map = settings.toMap();
    for (const char* suffix : { "_x", "_y" }) {
        const QString key = window_settings::Key(prefix, suffix);
        m_Settings->setValue(key, map.value(key).toDouble());
    }
    const QString expanded = window_settings::Key(prefix, "_expanded");
    m_Settings->setValue(expanded, map.value(expanded).toBool());
    SyncSettings();
}

bool JSWrapperFenlo::canShowFileDialog()
{
    // Qt's dialogs open these stores without a check: a FIFO among them would hold the program in its open for ever.
    const std::pair<QString, QString> stores[]
        = { { QStringLiteral("QtProject"), QString() }, { QStringLiteral("Velk Studio"), QStringLiteral("Quenvar") } };
    // Stops at the first store with a problem, so one refusal gives one report, and the caller
    // must not open the dialog on false.
    for (const auto& [organization, application] : stores) {
        const QString problem = command::SettingsFileCheck::CheckStore(organization, application);
        if (!problem.isEmpty()) {
            command::gLogger.Report(QStringLiteral("The file dialog cannot open (%1).").arg(problem),
                QStringLiteral("Move that settings file aside, then try again."), command::Logger::Warning);
            return false;
        }
    }
    return true;
}

// Lets the readers work without a store: each then gets its own fallback.
QVariant JSWrapperFenlo::StoredValue(const QString& key, const QVariant& fallback) const
{
    return m_Settings ? m_Settings->value(key, fallback) : fallback;
}

// Needs a non-null m_Settings, which the callers test first. setValue may change only memory, so a
// file that cannot be written shows in the status only after sync.
void JSWrapperFenlo::SyncSettings()
{
    m_Settings->sync();
    if (m_Settings->status() == QSettings::NoError)
        return;
    command::gLogger.Report(QStringLiteral("Cannot save the window settings to ") + m_Settings->fileName() + '.',
        QStringLiteral("Make sure that this file and its folder can be written."), command::Logger::Warning);
}

// Both arguments are ignored, here and in the other tool window readers, since no default depends
// on them. Each reader must use the same prefix as its writer, or the saved state is not found
// again.
QVariant JSWrapperFenlo::readPWSettings(int, int)
{
    return ReadToolWindowSettings(QStringLiteral("pw"));
}

void JSWrapperFenlo::writePWSettings(QVariant settings)
{
    WriteToolWindowSettings(QStringLiteral("pw"), settings);
}

QVariant JSWrapperFenlo::readBWSettings(int, int)
{
    return ReadToolWindowSettings(QStringLiteral("bw"));
}

void JSWrapperFenlo::writeBWSettings(QVariant settings)
{
    WriteToolWindowSettings(QStringLiteral("bw"), settings);
}

QVariant JSWrapperFenlo::readSVWSettings(int, int)
{
    return ReadToolWindowSettings(QStringLiteral("svw"));
}

void JSWrapperFenlo::writeSVWSettings(QVariant settings)
{
    WriteToolWindowSettings(QStringLiteral("svw"), settings);
}

QVariant JSWrapperFenlo::readALWSettings(int, int)
{
    return ReadToolWindowSettings(QStringLiteral("alw"));
}

void JSWrapperFenlo::writeALWSettings(QVariant settings)
{
    WriteToolWindowSettings(QStringLiteral("alw"), settings);
}

} // namespace velk::jsengine
