#pragma once

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace velk::jsengine {

// Asks the update service whether a newer build exists and downloads its installer into the temporary folder.
// The service's address is a deployment setting, the environment variable QUENVAR_UPDATE_URL; without it no
// request is ever made. An installer counts only when it arrived whole, from a trusted address.
class CloudConnector : public QObject {
    Q_OBJECT
public:
    CloudConnector();
    ~CloudConnector() override;

    // Sends the check and returns at once; the answer arrives through the event loop.
    void CheckForUpdate();
    // True only for the installer this client downloaded and verified, still as it was saved.
    bool IsVerifiedInstaller(const QString& path) const;

    int GetCheckCount() const { return m_CheckCount; }

    // The configured service address; empty when updates are not checked.
    static QUrl ServiceUrl();
    // "Quenvar-<version>.<extension>" in the temporary folder.
    static QString InstallerPath(const QString& version);

public slots:
    void CheckForUpdateFinished();
    void DownloadUpdateFinished();
    void DownloadUpdateError(QNetworkReply::NetworkError code);
    void DownloadUpdateSSLError(const QList<QSslError>& errors);

private:
    bool IsTrustedDownload(const QUrl& link) const;
    void ReportCheckFailed(const QString& why);
    // The reply whose finished signal is being handled, given up to deletion and no longer current; null when
    // there is none.
    QNetworkReply* TakeFinishedReply();

    QNetworkAccessManager* m_CheckManager = nullptr;
    QNetworkAccessManager* m_DownloadManager = nullptr;
    QNetworkReply* m_CurrentReply = nullptr;
    QUrl m_ServiceUrl;
    QString m_DownloadLink;
    QString m_NewVersion;
    double m_FileSize = 0.0;
    QString m_VerifiedInstaller;
    qint64 m_VerifiedSize = -1;
    int m_CheckCount = 0;
};

} // namespace velk::jsengine
