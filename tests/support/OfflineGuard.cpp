// Preloaded into every test process and the processes it runs: a connection to, or a name
// lookup of, anything but this machine is refused and written down, so the test that made it
// fails (TestMain reads the record at exit) and nothing reaches the network meanwhile.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
bool isLoopback (const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl (reinterpret_cast<const sockaddr_in*> (address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6)
    {
        const auto& a = reinterpret_cast<const sockaddr_in6*> (address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK (&a))
            return true;
        return IN6_IS_ADDR_V4MAPPED (&a) && a.s6_addr[12] == 127;
    }
    return true; // local sockets (the display, the session bus)
}

/** Names that resolve without asking a name server. */
bool isLocalName (const char* node)
{
    if (node == nullptr || std::strcmp (node, "localhost") == 0 || std::strcmp (node, "localhost.") == 0)
        return true;
    unsigned char numeric[sizeof (in6_addr)];
    return inet_pton (AF_INET, node, numeric) == 1 || inet_pton (AF_INET6, node, numeric) == 1;
}

// Plain calls only: this runs inside the network functions of any thread.
void record (const char* what, const char* target)
{
    char line[512];
    const auto n = std::snprintf (line, sizeof (line), "off-machine %s refused in process %d: %s\n", what, (int) getpid(), target);
    if (n <= 0)
        return;
    const auto length = (size_t) n < sizeof (line) ? (size_t) n : sizeof (line) - 1;
    [[maybe_unused]] auto written = write (STDERR_FILENO, line, length);
    if (const auto* log = std::getenv ("VELMORA_OFFLINE_LOG"))
    {
        const auto fd = open (log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            written = write (fd, line, length);
            close (fd);
        }
    }
}

template <typename Function>
Function next (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) int connect (int fd, const sockaddr* address, socklen_t length)
{
    static const auto real = next<int (*) (int, const sockaddr*, socklen_t)> ("connect");
    if (address != nullptr && ! isLoopback (address))
    {
        char text[INET6_ADDRSTRLEN] = "?";
        const void* bytes = address->sa_family == AF_INET
                                ? (const void*) &reinterpret_cast<const sockaddr_in*> (address)->sin_addr
                                : (const void*) &reinterpret_cast<const sockaddr_in6*> (address)->sin6_addr;
        inet_ntop (address->sa_family, bytes, text, sizeof (text));
        record ("connection", text);
        errno = ENETUNREACH;
        return -1;
    }
    return real (fd, address, length);
}

extern "C" __attribute__ ((visibility ("default"))) int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    static const auto real = next<int (*) (const char*, const char*, const addrinfo*, addrinfo**)> ("getaddrinfo");
    if (! isLocalName (node))
    {
        record ("name lookup", node);
        return EAI_NONAME;
    }
    return real (node, service, hints, result);
}
