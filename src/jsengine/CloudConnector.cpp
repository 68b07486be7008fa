/*
 * Asks a configured service for the latest version and, when its build number is higher than the
 * local one, downloads the installer into the temporary folder. CheckForUpdate sends the query,
 * CheckForUpdateFinished checks the answer and starts the download, and DownloadUpdateFinished
 * compares status and size before it saves and announces the file. The steps are chained by the
 * replies' signals and hand the service address, version and expected size to each other through
 * members. IsVerifiedInstaller later recognises the saved file by its path and size.
 */
#include "jsengine/CloudConnector.h"

#include "command/CommandImpl.h"
#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QUrlQuery>

#include <cmath>

namespace velk::jsengine {

namespace {

// Beyond this limit neighbouring whole numbers share one double: 9007199254740993 would be stored
// as 9007199254740992, and a comparison of sizes could match the wrong count.
constexpr double kMaxExactFileSize = 9007199254740992.0; // 2^53

bool IsDecimal(const QString& text)
{
    // The loop below would let an empty string through, so it is refused first.
    if (text.isEmpty())
        return false;
    // Signs, spaces and the digits of other scripts are refused, which QChar::isDigit would partly
    // accept.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// The network managers are made when the first request goes out: making one loads the platform's network
// plug-ins and starts their system-bus thread, which a session that never looks for updates does not need.
CloudConnector::CloudConnector() = default;

CloudConnector::~CloudConnector() = default;

QUrl CloudConnector::ServiceUrl()
{
    const QString configured = qEnvironmentVariable("QUENVAR_UPDATE_URL").trimmed();
    // An unset or blank variable gives an empty address, which CheckForUpdate takes as no service
    // and sends nothing. Strict parsing makes a malformed address invalid instead of repairing it,
    // with the same result.
    if (configured.isEmpty())
        return QUrl();
    return QUrl(configured, QUrl::StrictMode);
}

QString CloudConnector::InstallerPath(const QString& version)
{
#ifdef Q_OS_WIN
    const QString extension = QStringLiteral("msi");
#else
    const QString extension = QStringLiteral("dmg");
#endif
    // The version goes into the path unchanged, so callers must have checked it; 2.1.40 gives
    // Quenvar-2.1.40 plus the extension.
    return QDir::tempPath() + QStringLiteral("/Quenvar-") + version + QLatin1Char('.') + extension;
}

void CloudConnector::CheckForUpdate()
{
    ++m_CheckCount;
    // Kept for the whole check, because IsTrustedDownload compares the link's host with it once
    // the answer has arrived.
    m_ServiceUrl = ServiceUrl();
    if (!m_ServiceUrl.isValid() || m_ServiceUrl.isEmpty())
        return;
    QUrl url(m_ServiceUrl);
    QString path = url.path();
    // A base path of /api/ is cut to /api, so that the request goes to /api/default/getLastUpdate
    // without a double slash.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/default/getLastUpdate"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("user_type"), QStringLiteral("normal"));
    query.addQueryItem(QStringLiteral("OS"), QStringLiteral("Windows"));
    url.setQuery(query);
    // Made once with this object as its Qt parent, so later checks reuse it and it is deleted
    // together with the connector.
    if (m_CheckManager == nullptr) {
        m_CheckManager = new QNetworkAccessManager(this);
    }
    m_CurrentReply = m_CheckManager->get(QNetworkRequest(url));
    connect(m_CurrentReply, &QNetworkReply::finished, this, &CloudConnector::CheckForUpdateFinished);
}

void CloudConnector::ReportCheckFailed(const QString& why)
{
    command::gLogger.Report(QStringLiteral("Could not check for updates."), why, 2);
}

bool CloudConnector::IsTrustedDownload(const QUrl& link) const
{
    // A link without a host, such as one to a local file, is refused before its scheme is
    // considered.
    if (!link.isValid() || link.host().isEmpty())
        return false;
    if (link.scheme() == QLatin1String("https"))
        return true;
    // Plain http only where the configured service itself is this machine, as on a test bench.
    return link.scheme() == QLatin1String("http") && IsLoopbackHost(link.host())
        && link.host().compare(m_ServiceUrl.host(), Qt::CaseInsensitive) == 0;
}

QNetworkReply* CloudConnector::TakeFinishedReply()
{
    // sender() is null when the slot is called directly rather than by a signal; the remembered
    // reply then stands in.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        reply = m_CurrentReply;
    if (reply == nullptr)
        return nullptr;
    // Deletion waits for the event loop, so the calling slot can still read the reply's error and
    // body after this returns.
    reply->deleteLater();
    // Cleared only when it is the same reply, so that a request started in the meantime stays
    // remembered.
    if (reply == m_CurrentReply)
        m_CurrentReply = nullptr;
    return reply;
}

void CloudConnector::CheckForUpdateFinished()
{
    QNetworkReply* reply = TakeFinishedReply();
    if (reply == nullptr)
        return;
    if (reply->error() != QNetworkReply::NoError) {
        ReportCheckFailed(QStringLiteral("The update service could not be reached: ") + reply->errorString());
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!document.isObject()) {
        ReportCheckFailed(QStringLiteral("The update service's answer could not be read."));
        return;
    }
    const QJsonObject answer = document.object();
    if (answer.contains(QStringLiteral("error"))) {
        const QString message
            = answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        command::gLogger.Report(message, command::gLogger.SupportLink, 3);
        return;
    }
    // Absent or mistyped members come out as empty text or 0 instead of failing, so the checks
    // that follow have to judge the values.
    const QJsonObject data = answer.value(QStringLiteral("data")).toObject();
    const QString version = data.value(QStringLiteral("version")).toString();
    m_DownloadLink = data.value(QStringLiteral("link")).toString();
    m_FileSize = data.value(QStringLiteral("file_size")).toDouble();

    const QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    bool readable = false;
    // Only the third part decides: 2.1.40 is newer than a local build 39 whatever the major and
    // minor numbers are. A number too large for an int leaves readable false. A readable build
    // also proves that parts[0] and parts[1] exist for the checks below.
    const int remoteBuild = parts.size() > 2 && IsDecimal(parts[2]) ? parts[2].toInt(&readable) : 0;
    int major = 0;
    int minor = 0;
    int localBuild = 0;
    QString revision;
    command::CommandImpl::GetVersionInformation(major, minor, localBuild, revision);
    if (!readable || remoteBuild <= localBuild) {
        command::gLogger.Report(
            QStringLiteral("Checked for updates."), QStringLiteral("This version is up to date."), 0);
        return;
    }
    // The version names the installer file: anything but digits could lead it out of the temporary folder.
    if (!IsDecimal(parts[0]) || !IsDecimal(parts[1])) {
        ReportCheckFailed(QStringLiteral("The update service named an unreadable version: ") + version);
        return;
    }
    // The size is compared with what arrives and shown as a whole number: the service may name only a byte count
    // a double holds exactly.
    if (!(m_FileSize >= 0.0 && m_FileSize <= kMaxExactFileSize) || std::floor(m_FileSize) != m_FileSize) {
        ReportCheckFailed(QStringLiteral("The update service named an unreadable file size: ")
            + data.value(QStringLiteral("file_size")).toVariant().toString());
        return;
    }
    m_NewVersion = parts[0] + QLatin1Char('.') + parts[1] + QLatin1Char('.') + QString::number(remoteBuild);
    const QUrl link(m_DownloadLink, QUrl::TolerantMode);
    if (!IsTrustedDownload(link)) {
        command::gLogger.Report(QStringLiteral("The update was not downloaded from ") + m_DownloadLink,
            QStringLiteral("Updates are only taken from secure (https) addresses. ") + command::gLogger.SupportLink, 3);
        return;
    }
    if (m_DownloadManager == nullptr) {
        m_DownloadManager = new QNetworkAccessManager(this);
    }
    m_CurrentReply = m_DownloadManager->get(QNetworkRequest(link));
    connect(m_CurrentReply, &QNetworkReply::finished, this, &CloudConnector::DownloadUpdateFinished);
    // A failed transfer emits this signal as well as finished, so both slots run: this one reports
    // the error, and DownloadUpdateFinished releases the reply.
    connect(m_CurrentReply, &QNetworkReply::errorOccurred, this, &CloudConnector::DownloadUpdateError);
    connect(m_CurrentReply, &QNetworkReply::sslErrors, this, &CloudConnector::DownloadUpdateSSLError);
    command::gLogger.Report(QStringLiteral("Downloading update from ") + link.toString(), QString(), 1);
}

void CloudConnector::DownloadUpdateFinished()
{
    QNetworkReply* reply = TakeFinishedReply();
    if (reply == nullptr)
        return;

    const QString path = InstallerPath(m_NewVersion);
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    command::gLogger.Report(QStringLiteral("Saving downloaded update in ") + path, QString(), 1);
    command::gLogger.Report(
        QStringLiteral("Nb bytes received: %1 / status code: %2").arg(body.size()).arg(status), QString(), 1);
    // A failed transfer was reported by the error handler; what arrived of it is never kept.
    if (reply->error() != QNetworkReply::NoError)
        return;
    // Both conditions must hold: with 1000 bytes announced, a reply of 999 is reported and never
    // reaches the disk, even with status 200.
    if (status != 200 || static_cast<double>(body.size()) != m_FileSize) {
        command::gLogger.Report(QStringLiteral("The downloaded update is incomplete."),
            QStringLiteral("Received %1 of %2 bytes (status %3). ")
                    .arg(body.size())
                    .arg(static_cast<qint64>(m_FileSize))
                    .arg(status)
                + command::gLogger.SupportLink,
            3);
        return;
    }
    // Written whole or not at all, so no partial installer is ever left for the user to open.
    QSaveFile file(path);
    // The order matters: commit() puts the new file in place only after a complete write. If
    // opening or writing fails it is not called, and a file already at that path stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        command::gLogger.Report(QStringLiteral("Cannot save update."), command::gLogger.SupportLink, 3);
        return;
    }
    // Recorded before the signal goes out, so a receiver that asks IsVerifiedInstaller about the
    // path at once already gets the right answer.
    m_VerifiedInstaller = QFileInfo(path).absoluteFilePath();
    m_VerifiedSize = body.size();
    command::gLogger.Report(
        QStringLiteral("An update is available."), QStringLiteral("Please save your work before updating."), 2);
    emit GlobalSignals::GetInstance()->newUpdateAvailable(m_NewVersion, path, m_FileSize);
}

void CloudConnector::DownloadUpdateError(QNetworkReply::NetworkError code)
{
    command::gLogger.Report(
        QStringLiteral("Error #") + QString::number(static_cast<int>(code)), command::gLogger.SupportLink, 3);
}

void CloudConnector::DownloadUpdateSSLError(const QList<QSslError>& errors)
{
    QString text = QStringLiteral("SSL errors encountered:\n");
    for (const QSslError& error : errors)
        text += error.errorString() + QLatin1Char('\n');
    command::gLogger.Report(text, command::gLogger.SupportLink, 3);
    // Aborting ends the transfer with an error, so finished still follows and
    // DownloadUpdateFinished releases the reply without saving anything.
    if (auto* reply = qobject_cast<QNetworkReply*>(sender()))
        reply->abort();
}

bool CloudConnector::IsVerifiedInstaller(const QString& path) const
{
    // Empty until a download has been saved, so no path is accepted before then.
    if (m_VerifiedInstaller.isEmpty())
        return false;
    const QFileInfo info(path);
    // The file is examined anew at each call: one since deleted, replaced by a folder or changed
    // in size is refused. Comparing absolute paths lets a relative path to the same file match.
    return info.absoluteFilePath() == m_VerifiedInstaller && info.isFile() && info.size() == m_VerifiedSize;
}

} // namespace velk::jsengine
