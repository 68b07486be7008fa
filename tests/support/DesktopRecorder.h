#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace velk::test {

// Records what the application asks the desktop to open, instead of opening it, while it lives.
// Link velk_test_desktop_support.
class DesktopRecorder : public QObject {
    Q_OBJECT

public:
    DesktopRecorder();
    ~DesktopRecorder() override;

    QList<QUrl> m_Opened;

public slots:
    void Open(const QUrl& url) { m_Opened.append(url); }
};

} // namespace velk::test
