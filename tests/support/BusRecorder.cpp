/*
 * Hooks up to the bus through Qt's meta-object data, so signals are recorded without being listed
 * by hand. The constructor makes one listener per signal and one more connection for the logger.
 * Both kinds end in Add, which appends to a single list under the mutex, so signals and reports
 * keep their relative order. The reading methods work on copies of that list and tell the two
 * kinds apart by the report prefix.
 */
#include "support/BusRecorder.h"

#include "command/logger/Logger.h"
#include "jsengine/bus/GlobalSignals.h"

#include <QMetaMethod>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace velk::test {

namespace {

// One per signal: its slot drops the signal's arguments and records the name.
class SignalListener : public QObject {
    Q_OBJECT

public:
    SignalListener(BusRecorder& recorder, std::string name)
        : m_Recorder(recorder)
        , m_Name(std::move(name))
    {
    }

public slots:
    void Fire() { m_Recorder.Add(m_Name); }

private:
    BusRecorder& m_Recorder;
    std::string m_Name;
};

// A signal's name is a C++ identifier, so it cannot begin with this text and be taken for a
// report.
const std::string kReportPrefix = "report: ";

} // namespace

BusRecorder::BusRecorder()
{
    jsengine::GlobalSignals* bus = jsengine::GlobalSignals::GetInstance();
    const QMetaObject* meta = bus->metaObject();
    // Starting at methodOffset leaves out inherited signals such as QObject's destroyed.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal) {
            continue;
        }
        auto listener = std::make_unique<SignalListener>(*this, method.name().toStdString());
        // The slot is looked up by its signature at run time, so renaming Fire means changing this
        // string too.
        const int slot = listener->metaObject()->indexOfSlot("Fire()");
        QObject::connect(bus, method, listener.get(), listener->metaObject()->method(slot), Qt::DirectConnection);
        m_Listeners.push_back(std::move(listener));
    }
    auto reports = std::make_unique<QObject>();
    QObject::connect(
        &command::gLogger, &command::Logger::NewTextReported, reports.get(),
        [this](const QVariant& text) { Add(kReportPrefix + text.toString().toStdString()); }, Qt::DirectConnection);
    m_Listeners.push_back(std::move(reports));
}

// m_Listeners is declared last and so destroyed first, which cuts the connections while the mutex
// and the event list still exist.
BusRecorder::~BusRecorder() = default;

void BusRecorder::Add(const std::string& event)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.push_back(event);
}

std::vector<std::string> BusRecorder::Events() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Events;
}

std::vector<std::string> BusRecorder::Signals() const
{
    std::vector<std::string> names;
    // Events takes and releases the lock itself; holding the non-recursive mutex here as well
    // would deadlock.
    for (const std::string& event : Events()) {
        if (event.compare(0, kReportPrefix.size(), kReportPrefix) != 0) {
            names.push_back(event);
        }
    }
    return names;
}

std::vector<std::string> BusRecorder::Reports() const
{
    std::vector<std::string> reports;
    for (const std::string& event : Events()) {
        if (event.compare(0, kReportPrefix.size(), kReportPrefix) == 0) {
            reports.push_back(event.substr(kReportPrefix.size()));
        }
    }
    return reports;
}

int BusRecorder::Count(const std::string& signal) const
{
    const std::vector<std::string> names = Signals();
    return static_cast<int>(std::count(names.begin(), names.end(), signal));
}

int BusRecorder::CountReports(const std::string& text) const
{
    // A report's texts reach its message escaped: "weight is > 0" reads "weight is &gt; 0" there.
    const std::string escaped = QString::fromStdString(text).toHtmlEscaped().toStdString();
    int count = 0;
    for (const std::string& report : Reports()) {
        // A report counts once, even when it holds both spellings or repeats the text.
        count += report.find(text) != std::string::npos || report.find(escaped) != std::string::npos ? 1 : 0;
    }
    return count;
}

void BusRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.clear();
}

} // namespace velk::test

#include "BusRecorder.moc"
