/*
 * Serves pages of received messages and status reports, and can hold a request that finds nothing
 * until something comes. Each request is looked up once at once; when its page is empty and a wait
 * was asked for, it goes to one Waiting object shared by both routes. A timer there repeats the
 * same look until rows come, the time is up, the request is no longer open or the store fails. The
 * caller gets a function that ends all held requests early.
 */
#include "api_inbox.h"

#include <deque>
#include <memory>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QTimer>
#include <QUrlQuery>

#include "api_request.h"
#include "http_listener.h"
#include "http_router.h"
#include "message_store.h"
#include "record_json.h"

namespace {

// How often a held request looks into the store.
constexpr int kLookMilliseconds = 100;
constexpr int kLongestWaitSeconds = 60;

enum class Kind { Messages, Reports };

// Kept by value with a held request, so that each later look asks for the same page.
struct Ask {
    Kind kind;
    long long after;
    int limit;
};

// The page asked for; none on an error of the store. `rows` is how many.
std::optional<HttpAnswer> Look(MessageStore& store, const Ask& ask, int& rows) {
    QJsonArray found;
    long long last = 0;
    if (ask.kind == Kind::Messages) {
        const auto page = store.ReceivedAfter(ask.after, ask.limit);
        if (!page)
            return std::nullopt;
        for (const auto& row : *page) found.append(ReceivedJson(row)), last = row.id;
    } else {
        const auto page = store.ReportsAfter(ask.after, ask.limit);
        if (!page)
            return std::nullopt;
        for (const auto& row : *page) found.append(ReportJson(row)), last = row.id;
    }
    rows = static_cast<int>(found.size());
    // The position given with the page is the id of its last row, or the one asked with when it is
    // empty: after 40, rows 41 and 43 give 43, and no rows give 40 again.
    return Page(ask.kind == Kind::Messages ? "messages" : "reports", found,
                last ? last : ask.after);
}

// The requests held, each looked at again every kLookMilliseconds until it has something or
// its time is up.
class Waiting {
public:
    explicit Waiting(MessageStore& store) : store_(store) {
        timer_.setInterval(kLookMilliseconds);
        QObject::connect(&timer_, &QTimer::timeout, [this] { LookAgain(); });
    }
    void AnswerAll() {
        // With its deadline passed, each held request is answered by the look that follows, with
        // an empty page if nothing has come.
        for (Held& held : held_) held.deadline = QDeadlineTimer(0);
        LookAgain();
    }
    void Hold(std::shared_ptr<HttpExchange::Later> later, Ask ask, int seconds) {
        held_.push_back({std::move(later), ask, QDeadlineTimer(seconds * 1000)});
        // The timer runs only while something is held; LookAgain stops it once the queue is empty.
        timer_.start();
    }

private:
    struct Held {
        std::shared_ptr<HttpExchange::Later> later;
        Ask ask;
        QDeadlineTimer deadline;
    };
    void LookAgain() {
        for (auto it = held_.begin(); it != held_.end();) {
            int rows = 0;
            const auto answer = it->later->Open() ? Look(store_, it->ask, rows) : std::nullopt;
            // A request stays held only while it is open, the store answers, the page is empty and
            // time is left. When the time is up, the empty page goes out as a normal answer; the
            // 503 is for a look without a result.
            if (it->later->Open() && answer && rows == 0 && !it->deadline.hasExpired()) {
                ++it;
                continue;
            }
            it->later->Answer(answer ? *answer
                                     : ErrorAnswer(503, "store",
                                                   QString::fromStdString(store_.Error())));
            it = held_.erase(it);
        }
        if (held_.empty())
            timer_.stop();
    }

    MessageStore& store_;
    QTimer timer_;
    std::deque<Held> held_;
};

void Answer(HttpExchange& exchange, MessageStore& store, Waiting& waiting, Kind kind) {
    const QUrlQuery query(exchange.Request().url());
    HttpAnswer refusal;
    const auto after = NumberParameter(query, "after", 0, 0, LLONG_MAX, refusal);
    const auto limit = NumberParameter(query, "limit", 100, 1, 1000, refusal);
    const auto wait = NumberParameter(query, "wait", 0, 0, kLongestWaitSeconds, refusal);
    if (!after || !limit || !wait)
        return exchange.Answer(refusal);
    // The limit lies between 1 and 1000 here, so the narrower type loses nothing.
    const Ask ask{kind, *after, static_cast<int>(*limit)};
    int rows = 0;
    const auto answer = Look(store, ask, rows);
    if (!answer)
        return exchange.Answer(ErrorAnswer(503, "store", QString::fromStdString(store.Error())));
    // Without `wait` its default of 0 applies, and an empty page is answered at once.
    if (rows > 0 || *wait == 0)
        return exchange.Answer(*answer);
    HttpListener::Holding(exchange.Socket());
    waiting.Hold(exchange.Hold(), ask, static_cast<int>(*wait));
}

}  // namespace

std::function<void()> AddInboxRoutes(HttpRouter& router, MessageStore& store) {
    using Method = HttpRouter::Method;
    // Owned jointly by both handlers and the returned function, so it lives as long as the last of
    // them. It refers to the store, which must live at least as long.
    auto waiting = std::make_shared<Waiting>(store);
    router.Add(Method::Get, "/v1/inbox", [&store, waiting](HttpExchange& e) {
        Answer(e, store, *waiting, Kind::Messages);
    });
    router.Add(Method::Get, "/v1/reports", [&store, waiting](HttpExchange& e) {
        Answer(e, store, *waiting, Kind::Reports);
    });
    return [waiting] { waiting->AnswerAll(); };
}
