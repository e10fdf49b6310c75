#include "comm/NetworkPort.h"

#include "model/FilledText.h"
#include "model/Messages.h"

#include <QString>

#include <charconv>

namespace vk6 {
namespace {

constexpr BiText kMalformed{
    "%1 はネットワークポートの形式ではありません。tcp://ホスト:ポート または "
    "rfc2217://ホスト:ポート の形で指定してください。",
    "%1 is not a network port. Give it as tcp://HOST:PORT or rfc2217://HOST:PORT."};
constexpr BiText kUnknownHost{"%1: ホスト '%2' が見つかりません。名前を確認してください。",
                              "%1: the host '%2' is not known. Check its name."};
constexpr BiText kRefused{
    "%1: 接続を拒否されました。デバイスサーバのアドレスとポート、その設定を確認してください。",
    "%1: the connection was refused. Check the device server's address and port, and that it "
    "serves that port."};
constexpr BiText kTimedOut{
    "%1: %2 "
    "秒以内に接続できませんでした。ネットワークとデバイスサーバの電源を確認してください。",
    "%1: no connection within %2 s. Check the network and that the device server is on."};
constexpr BiText kNoComPort{
    "%1: デバイスサーバが RFC 2217 の通信設定に応じません。tcp:// で接続するか、サーバ側で "
    "RFC 2217 を有効にしてください。",
    "%1: the device server does not take RFC 2217 line settings. Connect with tcp:// or "
    "enable RFC 2217 on the server."};
constexpr BiText kBusy{"%1: デバイスサーバのポートは別の接続が使用中です。",
                       "%1: the device server's port is in use by another connection."};
constexpr BiText kClosed{
    "%1: デバイスサーバとの接続が切れました(サーバ側で閉じられたか、途中で切断)。",
    "%1: the connection to the device server was lost (closed by the "
    "server or broken on the way)."};
constexpr BiText kOther{"%1: 接続できませんでした。", "%1: the connection failed."};

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return QString::fromStdString(text).startsWith(QString::fromStdString(prefix),
                                                   Qt::CaseInsensitive);
}

} // namespace

bool LooksLikeNetworkPort(const std::string& path)
{
    return StartsWithNoCase(path, "tcp://") || StartsWithNoCase(path, "rfc2217://");
}

std::optional<NetworkAddress> ParseNetworkPort(const std::string& path)
{
    NetworkAddress address;
    std::string rest;
    if (StartsWithNoCase(path, "tcp://")) {
        rest = path.substr(6);
    } else if (StartsWithNoCase(path, "rfc2217://")) {
        address.rfc2217 = true;
        rest = path.substr(10);
    } else {
        return std::nullopt;
    }
    // The last colon splits off the port, so an IPv6 host keeps its own colons: "[::1]:2000" gives
    // host "[::1]" and port "2000". A colon at position 0 leaves no host and is refused.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return std::nullopt;
    std::string host = rest.substr(0, colon);
    const std::string port = rest.substr(colon + 1);
    // The host is not empty here because colon > 0. Brackets are stripped only with something
    // between them, so "[]" is refused.
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']')
            return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string::npos) {
        return std::nullopt; // an IPv6 address needs its brackets
    }
    // Refuses space, control bytes (everything below 0x21) and characters that would split a URL;
    // bytes above 0x7F pass.
    for (const char c : host)
        if (c == '/' || c == '@' || c == ' ' || c == '[' || c == ']' ||
            static_cast<unsigned char>(c) < 0x21)
            return std::nullopt;
    unsigned value = 0;
    // The whole port text must be digits: "2000x" stops early, a sign is not accepted for an
    // unsigned value, and "0" or "70000" fall outside 1..65535.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || error != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535)
        return std::nullopt;
    address.host = host;
    address.port = static_cast<uint16_t>(value);
    return address;
}

std::string NetworkFailureText(const std::string& path, NetworkFailure failure, Language lang)
{
    // Parsed only so the unknown-host text can name the host alone; if the path does not parse,
    // the whole path is used.
    const std::optional<NetworkAddress> address = ParseNetworkPort(path);
    switch (failure) {
    case NetworkFailure::None: return {};
    case NetworkFailure::Malformed: return FilledText(kMalformed, lang, {path});
    case NetworkFailure::UnknownHost:
        return FilledText(kUnknownHost, lang, {path, address ? address->host : path});
    case NetworkFailure::Refused: return FilledText(kRefused, lang, {path});
    case NetworkFailure::TimedOut:
        // Shown in whole seconds: 3000 ms gives "3".
        return FilledText(kTimedOut, lang, {path, std::to_string(kConnectTimeoutMs / 1000)});
    case NetworkFailure::NoComPort: return FilledText(kNoComPort, lang, {path});
    case NetworkFailure::Busy: return FilledText(kBusy, lang, {path});
    case NetworkFailure::Closed: return FilledText(kClosed, lang, {path});
    case NetworkFailure::Other: return FilledText(kOther, lang, {path});
    }
    return {};
}

QByteArray Rfc2217Session::opening(uint32_t baud, uint8_t parity, uint8_t stopBits)
{
    QByteArray out;
    const auto put = [&out](std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            out.append(static_cast<char>(b));
    };
    // Recording each announced option lets request() stay silent when the server's DO confirms it,
    // so agreed options are not acknowledged again.
    for (uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
        put({kIac, kWill, option});
        m_will.insert(option);
    }
    for (uint8_t option : {kBinary, kSuppressGoAhead}) {
        put({kIac, kDo, option});
        m_do.insert(option);
    }
    // Each COM-PORT command is framed as IAC SB 44 code, then the value, then IAC SE. 0xFF bytes
    // in the value are doubled so they cannot end the frame.
    const auto command = [&](uint8_t code, QByteArray value) {
        put({kIac, kSb, kComPort, code});
        out.append(escape(value.constData(), value.size()));
        put({kIac, kSe});
    };
    // Four bytes, most significant first: 9600 (0x2580) becomes 00 00 25 80.
    QByteArray rate(4, '\0');
    for (int k = 0; k < 4; ++k)
        rate[k] = static_cast<char>((baud >> (8 * (3 - k))) & 0xFF);
    command(kSetBaudRate, rate);
    command(kSetDataSize, QByteArray(1, 8));
    command(kSetParity, QByteArray(1, static_cast<char>(parity)));
    command(kSetStopSize, QByteArray(1, static_cast<char>(stopBits)));
    command(kSetControl, QByteArray(1, 1)); // no flow control
    command(kPurgeData, QByteArray(1, 3));  // both buffers
    return out;
}

QByteArray Rfc2217Session::escape(const char* data, qsizetype size)
{
    QByteArray out;
    out.reserve(size + 8);
    for (qsizetype k = 0; k < size; ++k) {
        out.append(data[k]);
        if (static_cast<uint8_t>(data[k]) == kIac)
            out.append(data[k]);
    }
    return out;
}

void Rfc2217Session::request(uint8_t command, uint8_t option, QByteArray& answers)
{
    const auto answer = [&answers, option](uint8_t reply) {
        answers.append(static_cast<char>(kIac));
        answers.append(static_cast<char>(reply));
        answers.append(static_cast<char>(option));
    };
    // A DO for an option not yet agreed is accepted with WILL for binary or suppress-go-ahead and
    // refused with WONT when unwanted. A DO for COM-PORT missing from m_will gets no answer.
    // Agreed options are not answered again.
    const bool wanted = option == kBinary || option == kSuppressGoAhead || option == kComPort;
    switch (command) {
    case kDo: // the server asks this side to use an option
        if (!m_will.count(option)) {
            if (wanted && option != kComPort) {
                m_will.insert(option);
                answer(kWill);
            } else if (!wanted) {
                answer(kWont);
            }
        }
        break;
    // Only binary and suppress-go-ahead are accepted with DO; any other offer, including the
    // server offering COM-PORT, gets DONT.
    case kWill: // the server offers to use an option
        if (!m_do.count(option)) {
            if (wanted && option != kComPort) {
                m_do.insert(option);
                answer(kDo);
            } else {
                answer(kDont);
            }
        }
        break;
    // The WONT reply goes only for an option this side had promised, so a repeated DONT is not
    // answered twice.
    case kDont:
        if (option == kComPort)
            m_comPortRefused = true;
        if (m_will.erase(option))
            answer(kWont);
        break;
    case kWont:
        if (m_do.erase(option))
            answer(kDont);
        break;
    default: break;
    }
}

void Rfc2217Session::subnegotiation()
{
    // The server's confirmation of a COM port command: its number + 100 and the value.
    if (m_sub.size() >= 2 && static_cast<uint8_t>(m_sub[0]) == kComPort) {
        const auto code = static_cast<uint8_t>(m_sub[1]);
        if (code > 100 && code <= 112)
            m_confirmed.insert(static_cast<uint8_t>(code - 100));
    }
    m_sub.clear();
}

QByteArray Rfc2217Session::take(const QByteArray& bytes, QByteArray& answers)
{
    QByteArray data;
    data.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        // m_state lasts across calls, so an IAC ending one chunk is resolved by the first byte of
        // the next.
        switch (m_state) {
        case State::Data:
            if (b == kIac)
                m_state = State::Iac;
            else
                data.append(c);
            break;
        case State::Iac:
            if (b == kIac) {
                data.append(c); // a doubled 0xFF is one data byte
                m_state = State::Data;
            } else if (b == kDo || b == kDont || b == kWill || b == kWont) {
                m_command = b;
                m_state = State::Option;
            } else if (b == kSb) {
                m_sub.clear();
                m_state = State::Sub;
            } else {
                m_state = State::Data; // NOP, GA and the like carry nothing
            }
            break;
        case State::Option:
            request(m_command, b, answers);
            m_state = State::Data;
            break;
        case State::Sub:
            if (b == kIac)
                m_state = State::SubIac;
            else if (m_sub.size() < 64)
                m_sub.append(c);
            break;
        case State::SubIac:
            if (b == kSe) {
                subnegotiation();
                m_state = State::Data;
            } else {
                if (b == kIac && m_sub.size() < 64)
                    m_sub.append(c);
                m_state = State::Sub;
            }
            break;
        }
    }
    return data;
}

} // namespace vk6
