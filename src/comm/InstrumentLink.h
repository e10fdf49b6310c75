#pragma once

#include "comm/Protocol.h"

#include <QObject>

#include <atomic>
#include <optional>
#include <string>

// The one owner of the way to the instrument: the loader protocol on the serial port, the port the
// user chose (or the demo instrument) and a device named on the command line, always at the loader
// line's setting 1.
// Whoever talks to the instrument (a transfer, the trend monitor, the record read-out) first takes
// the port; while one user holds it, every other is told that the port is busy, so that no two of
// them ever interleave their frames, whichever windows are open and whatever thread they run on.

namespace vk6 {

class InstrumentLink : public QObject {
    Q_OBJECT
public:
    explicit InstrumentLink(QObject* parent = nullptr);
    ~InstrumentLink() override;

    // 1..16, or kDemoPort for the demo instrument (comm/CommSetup.h).
    int portNumber() const { return m_portNumber; }
    void setPortNumber(int port);
    bool demoInstrumentChosen() const;
    // The line setting every exchange uses (comm/Comm.h: 1..4): always 1, the loader cable's.
    int lineSetting() const { return m_lineSetting; }
    // A device that replaces the chosen port's device (the command line's --device); empty for
    // none.
    void setDevicePath(std::string path);

    // The port, held by one user until the lease is given up (destroyed or reset). A lease may be
    // moved to another thread and given up there.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease();
        // The protocol set up for the chosen port: the port is opened by the sequences that use
        // it, and closed by them again.
        TProtocol& protocol() const;

    private:
        friend class InstrumentLink;
        explicit Lease(InstrumentLink* link) : m_link(link) {}
        void release();
        InstrumentLink* m_link;
    };

    // The port for a new user, or nothing while another user holds it. Safe from any thread. The
    // demo instrument is started here when it is chosen and not running yet.
    std::optional<Lease> take();
    // The device the instrument was last reached on, as the history names it: "demo" for the
    // demo instrument (whose pseudo-terminal changes from run to run), else the device opened.
    std::string lastDeviceName() const;
    // Whether a user holds the port now.
    bool busy() const { return m_taken.load(); }

signals:
    void portChanged();

private:
    TProtocol m_protocol;
    std::atomic<bool> m_taken{false};
    int m_portNumber = 1;
    const int m_lineSetting = 1;
    std::string m_devicePath;
};

} // namespace vk6
