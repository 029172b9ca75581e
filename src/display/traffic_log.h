#pragma once

// The traffic view's record: the latest frames and datagrams, and the line
// each one reads as. No widgets.
#include "comm/parameter_catalogue.h"
#include "comm/traffic_event.h"

#include <QString>

#include <cstddef>
#include <vector>

// The last `capacity` events, oldest first. Recording stores the event and
// nothing else, so it costs next to nothing while no one looks.
class traffic_log {
public:
    static constexpr std::size_t capacity = 2000;

    void record(const traffic_event& event);
    void clear();
    std::size_t size() const { return events_.size(); }
    // 0 is the oldest kept.
    const traffic_event& at(std::size_t index) const;
    // Events recorded since the log was made (or cleared), dropped ones included.
    quint64 recorded() const { return recorded_; }

private:
    std::vector<traffic_event> events_;
    std::size_t oldest_ = 0; // where the oldest lies once the ring is full
    quint64 recorded_ = 0;
};

// "12:04:31.250  -> serial /dev/ttyUSB0  00 2E 06 FE 04 7F 00 C7  read v1 (Volt) from meter 5"
QString describe_traffic(const traffic_event& event, const parameter_catalogue& catalogue);

// The name of a quantity (the CSV log's column name), by index 0 to 39.
QString quantity_name(std::size_t index);
