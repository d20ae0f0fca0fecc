// telvara http's routes over real HTTP on loopback, on a store the test also writes: keys,
// bad input refused with nothing queued, a repeated request queued once, a held inbox request
// answered as a message comes, a message taken back, a commit that fails (a full disk).
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <csignal>

#include "http_test_support.h"
#include "message_store.h"

namespace {

using namespace http_test;

// Fixture with a fresh store in a temporary directory, open from two sides: the test through its
// own MessageStore, and a separate http process that the client talks to. A test can so act as the
// gateway or the phone network, and can check what was really kept instead of trusting the HTTP
// answer.
class Api : public ::testing::Test {
protected:
    // The order counts: the store must exist and hold a key before HttpProcess starts, as http
    // exits at once when the store has no key (see ApiStart below).
    void SetUp() override {
        store = dir.path() + "/store.sqlite";
        std::string error;
        opened = MessageStore::Open(*ParseStoreUrl(store.toStdString(), error), error);
        ASSERT_TRUE(opened) << error;
        key = NewKey(store);
        http = std::make_unique<HttpProcess>(store);
        ASSERT_TRUE(http->Listening()) << http->Errors().toStdString();
        client = std::make_unique<Client>(http->Base(), key);
    }
    // Counts through the test's own handle, so it sees what http committed, not what it answered.
    std::size_t Queued() { return opened->Outbox()->size(); }
    // Raw bytes to the server; what it answered before it closed.
    QByteArray Raw(const QByteArray& bytes) {
        // For requests that the client class could not form. The loop ends when the server closes
        // the connection, or after 10 s with whatever had come by then; a failed connection gives
        // an empty answer, which the callers' startsWith checks reject.
        QTcpSocket socket;
        socket.connectToHost("127.0.0.1", http->Base().port());
        if (!socket.waitForConnected(5000))
            return {};
        socket.write(bytes);
        QByteArray answer;
        Until([&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        }, std::chrono::seconds(10));
        // Bytes that arrived just before the close stay readable on a closed socket, so they are
        // still collected here.
        return answer + socket.readAll();
    }

    // Members are destroyed from the last to the first, so dir must stay on top: its files are
    // removed after the client, the http process object and the store handle are gone.
    QTemporaryDir dir;
    QString store;
    std::unique_ptr<MessageStore> opened;
    QByteArray key;
    std::unique_ptr<HttpProcess> http;
    std::unique_ptr<Client> client;
};

const QByteArray kMessage = R"({"to": "+15551230002", "text": "Grüße 👋"})";

TEST_F(Api, EveryRouteButHealthNeedsAKeyOfTheStore) {
    Client stranger(http->Base());
    // The key is checked before anything else: /v1/messages/1 does not exist in this store, yet
    // the answer is 401 and not 404. The body goes along with the GETs too, where it plays no
    // part.
    for (const auto& [method, path] : std::vector<std::pair<QByteArray, QString>>{
             {"GET", "/v1/messages"}, {"POST", "/v1/messages"}, {"GET", "/v1/messages/1"},
             {"GET", "/v1/inbox"}, {"GET", "/v1/reports"}, {"GET", "/metrics"},
             {"GET", "/v1/webhooks"}, {"POST", "/v1/webhooks"}}) {
        EXPECT_EQ(stranger.Call(method, path, kMessage).status, 401) << path.toStdString();
    }
    Client wrong(http->Base(), "tvk_not-a-key-of-this-store");
    EXPECT_EQ(wrong.Post("/v1/messages", kMessage).status, 401);
    EXPECT_EQ(Queued(), 0u);
    EXPECT_EQ(client->Get("/v1/messages").status, 200);
    // Health answers without a key. Its 503 is the normal state in these tests, since no gateway
    // runs; the body still carries the empty gateways list.
    const Reply health = stranger.Get("/v1/health");
    EXPECT_EQ(health.status, 503) << "no gateway beats";
    EXPECT_TRUE(health.Json()["gateways"].toArray().isEmpty());
    // a key removed is refused from then on
    ASSERT_EQ(Telvara({"--store", store, "http-key", "remove", "tests"}).status, 0);
    // The key was removed by another process while http ran, so http must not go by keys
    // remembered from its start.
    EXPECT_EQ(client->Get("/v1/messages").status, 401);
    EXPECT_FALSE(http->Errors().contains("not-a-key")) << "a key given is never logged";
    const Ran list = Telvara({"--store", store, "http-key", "list"});
    EXPECT_FALSE(list.out.contains(key)) << "the store keeps no key";
}

TEST(ApiStart, WithoutAKeyInTheStoreHttpRefusesToStartAndSaysHowToMakeOne) {
    QTemporaryDir dir;
    // The directory is new, so the store named here has no key yet.
    const Ran ran = Telvara({"--store", dir.path() + "/store.sqlite", "http"});
    EXPECT_EQ(ran.status, 1);
    EXPECT_TRUE(ran.err.contains("telvara http-key add NAME")) << ran.err.toStdString();
}

TEST_F(Api, BadInputIsRefusedWithItsReasonAndNothingIsQueued) {
    // 11 * 153 + 1 = 1684 letters. A part of a long SMS holds 153 of them, so the text fills 11
    // parts and needs a twelfth, past the limit of 10.
    const QByteArray eleven(11 * 153 + 1, 'a');
    // A body that is a JSON object with a wrong value gets 422, one that is no JSON object 400,
    // and one that is too long 413. The last case is 71680 blanks against a limit of 65536 bytes;
    // it is not JSON either, so its 413 shows that the size is judged first. The field says is a
    // fragment looked for in the error's message.
    const struct {
        QByteArray body;
        int status;
        const char* says;
    } cases[] = {
        {R"({"to": "not a number", "text": "x"})", 422, "NUMBER must be digits"},
        {R"({"to": "+15551230002", "text": ""})", 422, "the text is empty"},
        {R"({"text": "no number"})", 422, "\"to\" must be a string"},
        {R"({"to": 15551230002, "text": "x"})", 422, "\"to\" must be a string"},
        {R"({"to": "+15551230002", "text": ")" + eleven + R"("})", 422, "at most 10"},
        {R"({"to": "+15551230002", "text": "x", "modem": "nowhere:/dev/ttyUSB9"})", 422,
         "no gateway has served"},
        {R"({"to": "+15551230002", "text": "x", "report": "yes"})", 422, "\"report\""},
        {R"({"to": "+15551230002", "text": )", 400, "at byte"},
        {R"(["+15551230002", "x"])", 400, "not a JSON object"},
        {"\xff\xfe{}", 400, "not JSON"},
        {QByteArray(70 * 1024, ' '), 413, "64 KiB"},
    };
    for (const auto& c : cases) {
        const Reply reply = client->Post("/v1/messages", c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.left(80).toStdString();
        EXPECT_TRUE(reply.Json()["error"].toObject()["message"].toString().contains(c.says))
            << reply.body.toStdString();
    }
    EXPECT_EQ(client->Get("/v1/messages/1").status, 404);
    // An id that is not a number counts as a message that does not exist, not as a bad parameter.
    EXPECT_EQ(client->Get("/v1/messages/x").status, 404);
    EXPECT_EQ(client->Get("/v1/messages?limit=0").status, 400);
    EXPECT_EQ(client->Get("/v1/inbox?wait=61").status, 400);
    EXPECT_EQ(client->Get("/v1/nothing").status, 404);
    EXPECT_EQ(client->Call("PUT", "/v1/messages").status, 405);
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(Api, ARequestThatDoesNotParseIsToldSoAndTheConnectionClosed) {
    // In turn: no request line, a broken percent escape, a header without a colon, and a huge
    // announced length. The last sends no body at all, so the server has to refuse on the header
    // alone; waiting for the body would run into Raw's deadline.
    for (const QByteArray& request : {QByteArray("NOT HTTP AT ALL\r\n\r\n"),
                                      QByteArray("GET /v1/health?x=%zz HTTP/1.1\r\n\r\n"),
                                      QByteArray("GET /v1/health HTTP/1.1\r\nno colon here\r\n\r\n"),
                                      QByteArray("POST /v1/messages HTTP/1.1\r\nContent-Length: "
                                                 "99999999\r\n\r\n")}) {
        const QByteArray answer = Raw(request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400") || answer.startsWith("HTTP/1.1 413"))
            << request.toStdString() << " -> " << answer.toStdString();
    }
    // 503 is what health says without a gateway, so here it means that the server is alive.
    EXPECT_EQ(Client(http->Base()).Get("/v1/health").status, 503) << "and it serves on";
}

TEST_F(Api, ConnectionsBeyondTheBoundAreToldBusy) {
    // Must equal the server's own bound: with a larger one there, the extra connection would not
    // be refused. The held connections send nothing; being open is enough to use up a place.
    constexpr int kBound = 256;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < kBound; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost("127.0.0.1", http->Base().port());
        ASSERT_TRUE(held.back()->waitForConnected(5000));
    }
    // one more, beyond the bound
    const QByteArray busy = Raw("GET /v1/health HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(busy.startsWith("HTTP/1.1 503 Service Unavailable")) << busy.toStdString();
    EXPECT_TRUE(busy.contains("\"busy\"")) << busy.toStdString();
    held.pop_back();
    held.front()->abort();
    held.erase(held.begin());
    // The status cannot tell the two cases apart, because busy and health without a gateway are
    // both 503; the word gateways in the body can. It is polled since the server learns of the
    // closed connections a little later.
    EXPECT_TRUE(Until([&] { return Client(http->Base()).Get("/v1/health").body.contains("gateways"); }))
        << "served again once connections closed";
}

TEST_F(Api, TheSameIdempotencyKeyTwiceQueuesOneMessage) {
    const std::map<QByteArray, QByteArray> once{{"Idempotency-Key", "order-1234"}};
    // The same key with the same body repeats the first answer, id included. The same key with
    // another body is a conflict, 409, and without a key the same body is a new message.
    const Reply first = client->Post("/v1/messages", kMessage, once);
    const Reply again = client->Post("/v1/messages", kMessage, once);
    ASSERT_EQ(first.status, 202) << first.body.toStdString();
    EXPECT_EQ(again.status, 202);
    EXPECT_EQ(again.body, first.body);
    EXPECT_EQ(first.Json()["state"].toString(), "queued");
    // The emoji forces 16-bit text, where one message holds 70 units; this text takes 8, as the
    // emoji counts for two.
    EXPECT_EQ(first.Json()["parts"].toInt(), 1);
    EXPECT_EQ(Queued(), 1u);
    EXPECT_EQ(client->Post("/v1/messages", R"({"to": "+15551230002", "text": "other"})", once).status,
              409);
    EXPECT_EQ(client->Post("/v1/messages", kMessage).status, 202) << "without a key: queued";
    EXPECT_EQ(Queued(), 2u);
    const Reply shown = client->Get("/v1/messages/" + QString::number(first.Json()["id"].toInteger()));
    EXPECT_EQ(shown.Json()["text"].toString(), "Grüße 👋");
    EXPECT_EQ(shown.Json()["state"].toString(), "queued");
}

TEST_F(Api, AHeldInboxRequestIsAnsweredAsAMessageComes) {
    const auto held = client->Start("GET", "/v1/inbox?after=0&wait=30");
    // Shows that the request is really held: an empty answer given at once would end the wait
    // here.
    EXPECT_FALSE(Until([&] { return held->Done(); }, std::chrono::milliseconds(500)))
        << "nothing came yet";
    long long id = 0;
    bool handed = false;
    // Written through the test's handle, as a gateway would, so http has to notice a change made
    // by another process.
    ASSERT_EQ(opened->KeepReceived({"gw:/dev/ttyUSB0", "+15551230002", "2026-12-24T10:00:00+01:00",
                                    "now 🙂", 1, "1", ""},
                                   id, handed),
              Keeping::New);
    // 5 s is well below the wait of 30 s, so an answer that came just because the wait ran out
    // would be too late.
    ASSERT_TRUE(Until([&] { return held->Done(); }, std::chrono::seconds(5)));
    const QJsonArray messages = held->Result().Json()["messages"].toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject()["text"].toString(), "now 🙂");
    EXPECT_EQ(held->Result().Json()["next_after"].toInteger(), id);
    // next_after is the id of the last message handed out, and after excludes that id: asking
    // again with it waits its second and returns an empty list, not an error.
    const Reply none = client->Get("/v1/inbox?after=" + QString::number(id) + "&wait=1");
    EXPECT_EQ(none.status, 200);
    EXPECT_TRUE(none.Json()["messages"].toArray().isEmpty());
}

TEST_F(Api, AHeldRequestIsAnsweredWhenHttpIsToldToEnd) {
    const auto held = client->Start("GET", "/v1/reports?wait=60");
    EXPECT_FALSE(Until([&] { return held->Done(); }, std::chrono::milliseconds(300)));
    // The signal arrives while the request is still held. http must answer it with an empty list
    // and then exit with 0, not drop the connection or sit out the 60 s.
    EXPECT_EQ(http->Stop(SIGTERM), 0);
    ASSERT_TRUE(Until([&] { return held->Done(); }, std::chrono::seconds(5)));
    EXPECT_EQ(held->Result().status, 200);
    EXPECT_TRUE(held->Result().Json()["reports"].toArray().isEmpty());
}

TEST_F(Api, AMessageIsTakenBackOnlyWhileNoGatewayHasIt) {
    const auto waiting = client->Post("/v1/messages", kMessage).Json()["id"].toInteger();
    const auto taken = client->Post("/v1/messages", kMessage).Json()["id"].toInteger();
    // Claim takes the oldest, so despite the names it is waiting that a gateway now has, and taken
    // that is still free to be cancelled.
    ASSERT_TRUE(opened->Claim("gw:/dev/ttyUSB0"));  // the first queued
    const Reply cancelled = client->Delete("/v1/messages/" + QString::number(taken));
    EXPECT_EQ(cancelled.status, 200) << cancelled.body.toStdString();
    EXPECT_EQ(cancelled.Json()["state"].toString(), "cancelled");
    EXPECT_EQ(client->Delete("/v1/messages/" + QString::number(waiting)).status, 409);
    EXPECT_EQ(client->Delete("/v1/messages/999").status, 404);
    const Reply queued = client->Get("/v1/messages?state=cancelled");
    ASSERT_EQ(queued.Json()["messages"].toArray().size(), 1);
    EXPECT_EQ(queued.Json()["messages"].toArray()[0].toObject()["id"].toInteger(), taken);
}

// A full disk: no file of http may grow past a few KB (a limit set under the running process,
// SIGXFSZ ignored so that the write fails instead of ending it). A message whose commit fails
// is answered 503 with the reason and nothing is kept, with an Idempotency-Key or without; once
// the disk has room, the same request is queued.
TEST_F(Api, AMessageWhoseCommitFailsIsAnswered503WithTheReasonAndNothingIsKept) {
    // The fixture's http has to go first, so that the limited process is the one serving this
    // store.
    http->Stop(SIGKILL);
    HttpProcess full(store, {}, [] { signal(SIGXFSZ, SIG_IGN); });
    ASSERT_TRUE(full.Listening()) << full.Errors().toStdString();
    Client writer(full.Base(), key);
    // Lowers or lifts the soft limit alone; the hard one stays unlimited, so the process can be
    // given room again. The check on the pid matters because prlimit takes 0 as the caller and
    // would limit the test itself.
    const auto limit = [&](rlim_t bytes) {
        const rlimit files{bytes, RLIM_INFINITY};
        return full.Pid() > 0 &&
               prlimit(static_cast<pid_t>(full.Pid()), RLIMIT_FSIZE, &files, nullptr) == 0;
    };
    using Headers = std::map<QByteArray, QByteArray>;
    for (const Headers& headers : {Headers{}, Headers{{"Idempotency-Key", "full-1"}}}) {
        const std::string which = headers.empty() ? "without a key" : "with a key";
        // Taken anew in each round, as the first round leaves one message queued. The limit binds
        // the http process alone, so the test can still read the store.
        const std::size_t before = Queued();
        ASSERT_TRUE(limit(4096));
        const Reply refused = writer.Post("/v1/messages", kMessage, headers);
        EXPECT_EQ(refused.status, 503) << which << ": " << refused.body.toStdString();
        const QJsonObject error = refused.Json()["error"].toObject();
        EXPECT_EQ(error["code"].toString(), "store") << which;
        EXPECT_TRUE(error["message"].toString().contains("cannot commit"))
            << which << ": " << refused.body.toStdString();
        EXPECT_EQ(Queued(), before) << which;
        ASSERT_TRUE(limit(RLIM_INFINITY));
        // With a key this also shows that the failed commit did not leave the key behind:
        // otherwise the request would count as a repeat and the outbox would not grow.
        const Reply queued = writer.Post("/v1/messages", kMessage, headers);
        EXPECT_EQ(queued.status, 202) << which << ": " << queued.body.toStdString();
        EXPECT_EQ(Queued(), before + 1) << which;
    }
}

}  // namespace
