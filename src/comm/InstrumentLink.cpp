#include "comm/InstrumentLink.h"

#include "comm/CommSetup.h"
#include "comm/DemoInstrument.h"

#include <utility>

namespace vk6 {

InstrumentLink::InstrumentLink(QObject* parent) : QObject(parent)
{
}

InstrumentLink::~InstrumentLink() = default;

void InstrumentLink::setPortNumber(int port)
{
    if (m_portNumber == port)
        return;
    m_portNumber = port;
    emit portChanged();
}

std::string InstrumentLink::lastDeviceName() const
{
    if (demoInstrumentChosen() && m_devicePath.empty())
        return "demo";
    return m_protocol.lastDevice();
}

bool InstrumentLink::demoInstrumentChosen() const
{
    return m_portNumber == kDemoPort;
}

void InstrumentLink::setDevicePath(std::string path)
{
    m_devicePath = std::move(path);
}

std::optional<InstrumentLink::Lease> InstrumentLink::take()
{
    bool expected = false;
    if (!m_taken.compare_exchange_strong(expected, true))
        return std::nullopt;
    // Only the holder of the port touches the protocol: these settings cannot change under a
    // running user.
    m_protocol.setPortNumber(m_portNumber);
    m_protocol.setCommunicationMode(m_lineSetting);
    // The demo instrument's device, when it could be started; without one the open fails as for a
    // device that is not there.
    m_protocol.setDevicePath(m_devicePath.empty() && demoInstrumentChosen() ? DemoInstrumentDevice()
                                                                            : m_devicePath);
    return Lease(this);
}

InstrumentLink::Lease::Lease(Lease&& other) noexcept : m_link(std::exchange(other.m_link, nullptr))
{
}

InstrumentLink::Lease& InstrumentLink::Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        release();
        m_link = std::exchange(other.m_link, nullptr);
    }
    return *this;
}

InstrumentLink::Lease::~Lease()
{
    release();
}

void InstrumentLink::Lease::release()
{
    if (!m_link)
        return;
    // The sequences close the port on every way out, so the next user opens it afresh.
    m_link->m_taken.store(false);
    m_link = nullptr;
}

TProtocol& InstrumentLink::Lease::protocol() const
{
    return m_link->m_protocol;
}

} // namespace vk6
