#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velk::test {

// Records, in the order they happen, every signal of the bus (its name) and every message the logger shows
// the user ("report: " and the message's HTML), so a test can check what a command told the interface and
// in which order. Connections are direct: signals emitted on another thread are recorded there.
class BusRecorder {
public:
    BusRecorder();
    ~BusRecorder();
    BusRecorder(const BusRecorder&) = delete;
    BusRecorder& operator=(const BusRecorder&) = delete;

    std::vector<std::string> Events() const;
    // The bus signals only, in order.
    std::vector<std::string> Signals() const;
    // The shown messages only (HTML), in order.
    std::vector<std::string> Reports() const;
    int Count(const std::string& signal) const;
    // Shown messages whose text contains `text`, as our own markup spells it or as the message escapes it.
    int CountReports(const std::string& text) const;
    void Clear();

    void Add(const std::string& event);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Events;
    std::vector<std::unique_ptr<QObject>> m_Listeners;
};

} // namespace velk::test
