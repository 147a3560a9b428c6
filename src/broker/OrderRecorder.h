#pragma once
// What a session tells its owner about every order and close it sends: once
// before the form goes out, once with the outcome. The owner keeps the
// record; a session never sends an order its owner could not record.

#include <string>

enum class TOrderKind { NewBuy, NewSell, CloseBuy, CloseSell };

// Sent: recorded, not yet answered. Unconfirmed: the answer was lost, the
// order may have been executed. Failed: the walk ended without the site's
// confirmation, the order most likely never reached the broker.
enum class TOrderOutcome { Sent, Confirmed, Unconfirmed, Failed };

struct TOrderRequest {
    std::string Pair;
    TOrderKind Kind = TOrderKind::NewBuy;
    int Lots = 0;       // -1: the whole ticket
    std::string Ticket; // closes only
};

class TOrderRecorder {
public:
    virtual ~TOrderRecorder() = default;
    // False: the order could not be recorded and must not be sent.
    virtual bool BeforeOrder(const TOrderRequest& request) = 0;
    virtual void AfterOrder(const TOrderRequest& request, TOrderOutcome outcome) = 0;
};
