/*
 * Finds the build and source folders from the environment, probes for a free loopback port, waits
 * on conditions while processing Qt events, and moves the program's clock to a day when the market
 * is open.
 */
#include "support/TestSupport.h"

#include "app/MarketCalendar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace testsupport {

// An unset or empty variable falls back to the default. For example, "/tmp/b" becomes "/tmp/b/".
static std::string FromEnvWithSlash(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    std::string dir = value && *value ? value : fallback;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

std::string BinDir() { return FromEnvWithSlash("PELLAGO_BIN_DIR", "bin"); }
std::string SourceDir() { return FromEnvWithSlash("PELLAGO_SOURCE_DIR", "."); }

int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 makes the kernel choose a port. The socket is closed before returning, so
    // the port is free only at that moment.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // done is checked before the timeout, so a condition that is already true returns true at
    // once.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

bool HoldsFor(const std::function<bool()>& holds, int windowMs)
{
    // True only if holds never turned false during the whole window.
    return !WaitUntil([&] { return !holds(); }, windowMs);
}

long long MarketOpenOffset()
{
    constexpr long long kDaySeconds = 24 * 60 * 60;
    long long offset = 0;
    // Tries today and up to three days back. For example, if the market is open only two days
    // back, the offset is -172800; if no day is open, it stays 0.
    for (int days = 0; days <= 3; ++days) {
        SetClockSource([days] { return std::chrono::system_clock::now() - std::chrono::hours(24 * days); });
        if (IsMarketOpen()) {
            offset = -days * kDaySeconds;
            break;
        }
    }
    // Restores the default clock for the rest of the test.
    SetClockSource({});
    return offset;
}

DateTime ProgramNow(long long offsetSeconds)
{
    return ToLocal(std::chrono::system_clock::now() + std::chrono::seconds(offsetSeconds));
}

} // namespace testsupport
