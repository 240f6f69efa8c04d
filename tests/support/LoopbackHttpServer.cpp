/*
 * Listens on a loopback port and answers each request with the response configured at that moment.
 * One thread accepts clients and gives each its own thread, which reads the request head, waits if
 * told to, and replies. The mutex guards the response and the last request line, while the stop
 * flag ends the waits on every thread.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

LoopbackHttpServer::LoopbackHttpServer()
{
    listener = socket (AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below finds out which.
    addr.sin_port = 0;
    bind (listener, reinterpret_cast<sockaddr*> (&addr), sizeof (addr));
    listen (listener, 32);
    socklen_t len = sizeof (addr);
    getsockname (listener, reinterpret_cast<sockaddr*> (&addr), &len);
    boundPort = ntohs (addr.sin_port);
    thread = std::thread ([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The accepting thread joins its clients before it ends, so the listener is closed only when
    // nothing uses it.
    stopping = true;
    thread.join();
    close (listener);
}

std::string LoopbackHttpServer::baseAddress() const
{
    return "http://127.0.0.1:" + std::to_string (boundPort) + "/";
}

void LoopbackHttpServer::setResponse (const Response& r)
{
    std::lock_guard<std::mutex> g (mutex);
    response = r;
}

std::string LoopbackHttpServer::lastRequestLine() const
{
    std::lock_guard<std::mutex> g (mutex);
    return requestLine;
}

void LoopbackHttpServer::serve()
{
    // Each client on its own thread: a stalled response must not keep the next request from
    // being read and counted.
    std::vector<std::thread> clients;
    while (! stopping)
    {
        pollfd p { listener, POLLIN, 0 };
        // The short timeout lets the loop notice the stop flag without a client.
        if (poll (&p, 1, 50) <= 0)
            continue;
        const auto client = accept (listener, nullptr, nullptr);
        if (client < 0)
            continue;
        clients.emplace_back ([this, client] {
            handle (client);
            close (client);
        });
    }
    for (auto& c : clients)
        c.join();
}

void LoopbackHttpServer::handle (int client)
{
    // read the head (and ignore any body: the requests we serve carry none)
    std::string head;
    char buffer[4096];
    while (head.find ("\r\n\r\n") == std::string::npos && ! stopping)
    {
        pollfd p { client, POLLIN, 0 };
        if (poll (&p, 1, 50) <= 0)
            continue;
        const auto n = recv (client, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return;
        head.append (buffer, (size_t) n);
    }
    // Counted before any delay, so a test can see a request whose response is stalled.
    ++requests;

    Response r;
    {
        std::lock_guard<std::mutex> g (mutex);
        // Copied so that the lock is not held during the delay.
        r = response;
        requestLine = head.substr (0, head.find ("\r\n"));
    }

    // a stalled server: wait, but give up when the test ends
    for (auto waited = 0; (r.stall || waited < r.delayMs) && ! stopping; waited += 10)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    if (stopping)
        return;

    // A truncated 10-byte body is announced as 10 and sent as 5.
    const auto sendLength = r.truncate ? r.body.size() / 2 : r.body.size();
    std::string reply = "HTTP/1.1 " + std::to_string (r.status) + " X\r\nContent-Type: text/xml\r\nContent-Length: "
                      + std::to_string (r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body.substr (0, sendLength);
    size_t sent = 0;
    while (sent < reply.size())
    {
        // May take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
        // into an error instead of a SIGPIPE.
        const auto n = send (client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += (size_t) n;
    }
    ++finished;
}
