/*
 * Shows a seconds countdown on an optional label, then starts a command and exits the application
 * with 1 if LaunchProcess returns 0, else 0. Start arms a one-second timer and a deadline for the
 * whole wait. Each Tick counts down, and the last one waits out what is left of the deadline
 * before Launch.
 */
#include "helpers/ReExe/Countdown.h"

#include "app/ProcessLaunch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>

#include <algorithm>
#include <chrono>

Countdown::Countdown(std::string command, int seconds, const HelperLog& log, QLabel* display)
    : command_(std::move(command)), remaining_(seconds), log_(log), display_(display)
{
    timer_.setInterval(1000);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &Countdown::Tick);
}

void Countdown::Start()
{
    // Negative seconds clamp to zero, so the deadline has already expired.
    deadline_ = QDeadlineTimer(std::chrono::seconds(std::max(remaining_, 0)), Qt::PreciseTimer);
    Show();
    if (remaining_ <= 0) {
        // With no time to wait, one Tick from the event loop takes the count below zero and
        // launches at once.
        QTimer::singleShot(0, this, &Countdown::Tick);
        return;
    }
    timer_.start();
}

void Countdown::Tick()
{
    // With seconds=3, the label shows 3, 2 and 1, and the third tick stops the timer.
    if (--remaining_ > 0) {
        Show();
        return;
    }
    timer_.stop();
    // A tick may come a little early; the command never does.
    const int wait = static_cast<int>(std::max<qint64>(deadline_.remainingTime(), 0));
    QTimer::singleShot(wait, Qt::PreciseTimer, this, &Countdown::Launch);
}

void Countdown::Launch()
{
    pid_t pid = LaunchProcess(command_);
    log_.Line(pid ? "started " + command_ + " as " + std::to_string(pid) : "cannot start " + command_);
    QCoreApplication::exit(pid ? 0 : 1);
}

void Countdown::Show()
{
    if (display_)
        display_->setText(QString::fromUtf8("%1 秒後に Pellago を起動します").arg(std::max(remaining_, 0)));
}
