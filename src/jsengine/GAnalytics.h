#pragma once

#include <QString>
#include <QStringList>

namespace velk::jsengine {

// The usage-analytics client. The shell fills in the sending; until then nothing is posted, and each call is
// only remembered in order, so callers can be checked.
class GAnalytics {
public:
    static GAnalytics* GetInstance();

    void ResumeScreenViews();
    void PauseScreenViews();
    void SetScreenName(const QString& screenName);
    void SendEvent(const QString& category, const QString& action, const QString& label, int value);

    // The calls made so far, as "ResumeScreenViews", "PauseScreenViews", "SetScreenName:<name>" and the like.
    const QStringList& GetCalls() const { return m_Calls; }
    void ClearCalls() { m_Calls.clear(); }

private:
    GAnalytics() = default;

    QStringList m_Calls;
};

} // namespace velk::jsengine
