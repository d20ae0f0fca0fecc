#pragma once

// A throwaway mosquitto broker for tests: Debian's /usr/sbin/mosquitto started on a free port
// of 127.0.0.1 with a config, its persistence and its log in a temporary folder of its own.
// It can be stopped and started again on the same port (what it persisted comes back),
// paused (SIGSTOP: it takes nothing and acknowledges nothing) and resumed. Every wait has a
// deadline; the folder goes with the object.
//
//   MosquittoBroker broker;
//   ASSERT_TRUE(broker.Started()) << broker.Error();
//   telvara mqtt --broker broker.Url()
//
// Nothing here uses Qt or GoogleTest.

#include <string>
#include <sys/types.h>

class MosquittoBroker {
public:
    struct Options {
        std::string passwordFile;  // mosquitto_passwd's file: a login is then needed
        std::string certificate;   // with key: a TLS listener
        std::string key;
    };
    MosquittoBroker() : MosquittoBroker(Options{}) {}
    explicit MosquittoBroker(Options options);
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    bool Started() const { return error_.empty() && pid_ > 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    // mqtt://127.0.0.1:PORT, or mqtts://localhost:PORT with TLS
    std::string Url() const;
    const std::string& Folder() const { return dir_; }

    // SIGTERM and the wait for it to end; then the same port again.
    bool Stop();
    bool Start();
    bool Pause();
    bool Resume();

private:
    bool WriteConfig();
    bool WaitUntilListening();

    Options options_;
    std::string dir_;
    std::string error_;
    int port_ = 0;
    pid_t pid_ = -1;
    bool paused_ = false;
};
