#pragma once

#include "comm/Protocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

// An instrument that is nothing but a script of reply bytes: the port opens without a device,
// every request is taken, and each receive is answered with the next bytes of the script, as many
// as it waits for. When the script runs out the receive ends as a time-out, at once. Nothing else
// ever arrives on this line, so emptying and draining the input find nothing and do not wait.
//
// Every request frame the protocol sends is checked on the way: start byte, pad byte, checksum and
// a size the port's queue takes.

namespace vk6::fuzz {

class ScriptedPeer : public TProtocol {
public:
    explicit ScriptedPeer(std::span<const uint8_t> script) : m_script(script) {}

    int OpenPort() override
    {
        m_open = true;
        return 0;
    }
    int ClosePort() override
    {
        if (!m_open)
            return 1;
        m_open = false;
        return 0;
    }
    bool isOpen() const override { return m_open; }

    bool SendBytes(std::span<const uint8_t> frame) override
    {
        const std::size_t n = frame.size();
        if (n < 8 || n > kQueueSize || frame[0] != 0x02 || frame[n - 2] != 0x00 ||
            frame[n - 1] != FrameChecksum(frame.first(n - 1))) {
            std::fprintf(stderr, "a malformed request frame of %zu bytes was sent\n", n);
            std::abort();
        }
        ++m_requests;
        return m_open;
    }

    bool ReceiveBytes(std::span<uint8_t> buffer, uint32_t& errorCode, int& count) override
    {
        errorCode = 0;
        count = 0;
        if (!m_open)
            return false;
        const std::size_t take = std::min(buffer.size(), m_script.size() - m_at);
        if (take > 0)
            std::memcpy(buffer.data(), m_script.data() + m_at, take);
        m_at += take;
        count = static_cast<int>(take);
        if (take < buffer.size() || take == 0) {
            errorCode = kTimeoutError;
            return false;
        }
        return true;
    }

    void discardInput() override {}
    std::size_t drainInput(int, int) override { return 0; }

    std::size_t consumed() const { return m_at; }
    int requests() const { return m_requests; }

private:
    std::span<const uint8_t> m_script;
    std::size_t m_at = 0;
    int m_requests = 0;
    bool m_open = false;
};

} // namespace vk6::fuzz
