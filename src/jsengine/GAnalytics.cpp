#include "jsengine/GAnalytics.h"

namespace velk::jsengine {

GAnalytics* GAnalytics::GetInstance()
{
    static GAnalytics instance;
    return &instance;
}

void GAnalytics::ResumeScreenViews()
{
    m_Calls.append(QStringLiteral("ResumeScreenViews"));
}

void GAnalytics::PauseScreenViews()
{
    m_Calls.append(QStringLiteral("PauseScreenViews"));
}

void GAnalytics::SetScreenName(const QString& screenName)
{
    m_Calls.append(QStringLiteral("SetScreenName:") + screenName);
}

void GAnalytics::SendEvent(const QString& category, const QString& action, const QString& label, int value)
{
    m_Calls.append(QStringLiteral("SendEvent:%1/%2/%3/%4").arg(category, action, label).arg(value));
}

} // namespace velk::jsengine
