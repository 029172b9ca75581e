#pragma once

#include "base/clocks.h"
#include "comm/parameter_catalogue.h"
#include "comm/port/udp_endpoint.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <array>
#include <optional>
#include <vector>

// A LAN meter the logger asks for its values.
struct lan_meter {
    int meter = 0; // index into the logger's meter list
    QHostAddress address;
};

// The LAN meters, all read in parallel through one endpoint that stays bound
// for the whole run: every interval one values request to each meter, and
// each reply is matched to its meter by the address it came from. (Binding
// anew for every request, as the window does for its one meter, would drop
// the replies of all but the last meter asked.) A meter whose reply has not
// come when its next request is due had an unanswered round.
class logger_lan final : public QObject {
    Q_OBJECT
public:
    logger_lan(udp_endpoint& endpoint, const monotonic_clock& monotonic, const local_clock& local,
               std::vector<lan_meter> meters, QString local_address, double interval_seconds,
               QObject* parent = nullptr);

    // Binds the endpoint (at the local address when one is set and it can be
    // had, else at any address) and sends the first requests.
    bool start();
    void stop();

    // The values a values reply carries, by quantity index; nothing for a
    // quantity whose float lies past the end of a short datagram.
    static std::array<std::optional<float>, parameter_count> reply_values(const QByteArray& datagram);

signals:
    void round_completed(int meter, const parameter_catalogue& values, double finished_at);
    void round_unanswered(int meter);
    // A request to `meter` was answered, or the next interval came first.
    void request_done(int meter, bool answered);

private:
    struct meter_state {
        lan_meter meter;
        bool awaiting = false;
    };

    void request_all();
    void take_datagram();
    meter_state* meter_at(const QString& sender);

    udp_endpoint& endpoint_;
    const monotonic_clock& monotonic_;
    const local_clock& local_;
    std::vector<meter_state> meters_;
    QString local_address_;
    QTimer interval_;
    bool send_failing_ = false;
};
