/*
 * Runs the simulator binary as a child process for one test and talks to it over HTTP on loopback.
 * The constructor starts it on port 0 and reads the port it chose from the first line it prints.
 * The typed readers and control calls all go through Get, Post, Put or Delete, and each of these
 * opens a fresh client to that port. A failed start or an unexpected first line leaves the port at
 * 0, and Kill, which the destructor also runs, sets it back to 0. The readers parse reply bodies
 * as JSON and fall back to empty or zero values when the request or the parse fails.
 */
#include "support/SimServer.h"

#include "support/TestSupport.h"
#include "support/UpdateKeys.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include <csignal>
#include <sys/prctl.h>

namespace testsupport {

namespace {

// A request that got no answer at all gives a default reply with status 0 and an empty body, so
// ok() is false.
SimReply ReplyOf(const httplib::Result& result)
{
    if (!result)
        return {};
    return {result->status, result->body};
}

// A body that is not valid JSON gives a null document, whose array() and object() are empty, so
// the readers below return empty or zero results instead of failing.
QJsonDocument JsonOf(const SimReply& reply)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(reply.body));
}

// Family and id are joined as given, with no URL escaping.
std::string AccountPath(const std::string& family, const std::string& id)
{
    return "/_control/accounts/" + family + "/" + id;
}

} // namespace

SimServer::SimServer(const std::string& stateFile) : process_(std::make_unique<QProcess>())
{
    // Port 0 lets the simulator choose a free port, which is learned from its output below.
    QStringList args{"--listen", "127.0.0.1:0"};
    if (!stateFile.empty())
        args << "--state" << QString::fromStdString(stateFile);
    // Only stderr is forwarded to the test's stderr; stdout stays readable here for the port line.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The simulator gets the path of the test update key's secret key through its environment.
    environment.insert("PELLAGO_SIM_UPDATE_KEY", QString::fromStdString(TestUpdateKey().secretKeyPath));
    process_->setProcessEnvironment(environment);
    // A test that crashes must not leave its simulator holding ctest's output.
    process_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(QString::fromStdString(BinDir() + "pellago-sim"), args);
    // If the binary has not started within 10 s, port_ stays 0 and Running() is false.
    if (!process_->waitForStarted(10000))
        return;
    QElapsedTimer timer;
    timer.start();
    // Waits in 200 ms steps for one whole line, about 10 s at most in all.
    while (!process_->canReadLine() && timer.elapsed() < 10000)
        process_->waitForReadyRead(200);
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    const QString prefix = "listening 127.0.0.1:";
    if (line.startsWith(prefix))
        port_ = line.mid(prefix.size()).toInt();
}

SimServer::~SimServer() { Kill(); }

void SimServer::Kill()
{
    // QProcess::kill sends SIGKILL on Unix, so the simulator runs no shutdown code; the wait lasts
    // up to 10 s.
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
    // port_ is reset even when the process had already exited, so Running() is false after any
    // Kill.
    port_ = 0;
}

std::string SimServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

SimReply SimServer::Get(const std::string& path) const
{
    // Each call opens its own client, and no connection is kept between requests.
    httplib::Client client("127.0.0.1", port_);
    return ReplyOf(client.Get(path.c_str()));
}

SimReply SimServer::Post(const std::string& path, const std::string& json) const
{
    httplib::Client client("127.0.0.1", port_);
    return ReplyOf(client.Post(path.c_str(), json, "application/json"));
}

SimReply SimServer::Put(const std::string& path, const std::string& json) const
{
    httplib::Client client("127.0.0.1", port_);
    return ReplyOf(client.Put(path.c_str(), json, "application/json"));
}

SimReply SimServer::Delete(const std::string& path) const
{
    httplib::Client client("127.0.0.1", port_);
    return ReplyOf(client.Delete(path.c_str()));
}

bool SimServer::CreateAccount(const std::string& accountJson) const
{
    return Post("/_control/accounts", accountJson).ok();
}

bool SimServer::SetPositions(const std::string& family, const std::string& id, const std::string& positionsJson) const
{
    return Put(AccountPath(family, id) + "/positions", positionsJson).ok();
}

std::vector<SimPosition> SimServer::Positions(const std::string& family, const std::string& id) const
{
    std::vector<SimPosition> positions;
    // A failed request gives an empty list. Missing fields read as 0 or empty, and any side other
    // than "buy" is taken as a sell.
    for (const QJsonValue& item : JsonOf(Get(AccountPath(family, id) + "/positions")).array()) {
        const QJsonObject o = item.toObject();
        positions.push_back({o["id"].toInteger(), o["ticket"].toString().toStdString(),
                             o["pair"].toString().toStdString(), o["side"].toString() == "buy", o["lots"].toInt(),
                             o["rate"].toDouble()});
    }
    return positions;
}

std::map<std::string, int> SimServer::NetLots(const std::string& family, const std::string& id) const
{
    std::map<std::string, int> net;
    const QJsonObject o = JsonOf(Get(AccountPath(family, id) + "/net")).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        net[it.key().toStdString()] = it.value().toInt();
    return net;
}

SimFigures SimServer::Figures(const std::string& family, const std::string& id) const
{
    // The figures sit under "figures" in the account's own document; a missing object reads as a
    // deposit of 0 and a valuation of 0.
    const QJsonObject figures = JsonOf(Get(AccountPath(family, id))).object()["figures"].toObject();
    return {figures["deposit"].toDouble(), figures["valuation"].toDouble()};
}

std::map<std::string, int> SimServer::TradedLots(const std::string& family, const std::string& id) const
{
    std::map<std::string, int> traded;
    for (const QJsonValue& item : JsonOf(Get(AccountPath(family, id) + "/executions")).array()) {
        const QJsonObject o = item.toObject();
        // Executions with the same pair and side add up. For example, USDJPY buys of 2 and 1 lots
        // give "USDJPY buy" = 3.
        traded[o["pair"].toString().toStdString() + " " + o["side"].toString().toStdString()] += o["lots"].toInt();
    }
    return traded;
}

int SimServer::ExecutionCount(const std::string& family, const std::string& id) const
{
    // A failed request also gives 0, so it cannot be told apart from an account with no
    // executions.
    return JsonOf(Get(AccountPath(family, id))).object()["executionCount"].toInt();
}

long long SimServer::Counter(const std::string& name) const
{
    // The name is looked up as a key of the "counters" object; an unknown name reads as 0.
    return JsonOf(Get("/_control/stats")).object()["counters"].toObject()[QString::fromStdString(name)].toInteger();
}

bool SimServer::AddFault(const std::string& faultJson) const
{
    return Post("/_control/faults", faultJson).ok();
}

} // namespace testsupport
