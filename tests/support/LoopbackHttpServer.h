#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

/** A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests that download.
    Each request gets the response the test configured, each on a thread of its own; requests
    are counted. */
class LoopbackHttpServer
{
public:
    struct Response
    {
        int status = 200;
        std::string body;
        int delayMs = 0;         // before anything is sent
        bool stall = false;      // send nothing until the server stops
        bool truncate = false;   // announce the full length, send half, close
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();

    int port() const { return boundPort; }
    std::string baseAddress() const; // "http://127.0.0.1:PORT/"
    void setResponse (const Response& r);
    int requestCount() const { return requests.load(); }
    /** The request line of the last request ("POST /x HTTP/1.1"). */
    std::string lastRequestLine() const;
    /** True once a response has been sent completely (or cut short, when truncating). */
    int responsesFinished() const { return finished.load(); }

private:
    void serve();
    void handle (int client);

    int listener = -1;
    int boundPort = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> requests { 0 }, finished { 0 };
    mutable std::mutex mutex;
    Response response;
    std::string requestLine;
    std::thread thread;
};
