// Loads the VST2 module as a scanning host does (Ardour's answers to the plug-in: version
// 2400, nothing else) and prints the plug-in's answers that a scanner records, a line each.
//
// vst2-probe MODULE.so
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdio>
#include <dlfcn.h>

namespace
{
// Every opcode but the version query gets 0, as from a host that supports nothing more.
VstIntPtr scanningHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return std::fprintf (stderr, "usage: vst2-probe MODULE.so\n"), 1;
    void* module = dlopen (argv[1], RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return std::fprintf (stderr, "vst2-probe: %s\n", dlerror()), 1;
    using Entry = AEffect* (*) (audioMasterCallback);
    // Older modules export their entry point as "main", so that name is tried second.
    auto entry = reinterpret_cast<Entry> (dlsym (module, "VSTPluginMain"));
    if (entry == nullptr)
        entry = reinterpret_cast<Entry> (dlsym (module, "main"));
    AEffect* effect = entry == nullptr ? nullptr : entry (scanningHost);
    if (effect == nullptr)
        return std::fprintf (stderr, "vst2-probe: no effect\n"), 1;

    // effOpen comes before the queries and effClose before dlclose, because the effect's code
    // lives in the module.
    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    const auto text = [effect] (int opcode) {
        // One buffer serves all calls, so each answer must be printed before the next query.
        // Emptying it first makes an unanswered opcode print as blank instead of repeating the
        // previous text.
        static char buffer[256];
        buffer[0] = 0;
        effect->dispatcher (effect, opcode, 0, 0, buffer, 0.0f);
        return buffer;
    };
    std::printf ("name\t%s\n", text (effGetEffectName));
    std::printf ("product\t%s\n", text (effGetProductString));
    std::printf ("vendor\t%s\n", text (effGetVendorString));
    std::printf ("vendor-version\t%ld\n", (long) effect->dispatcher (effect, effGetVendorVersion, 0, 0, nullptr, 0.0f));
    std::printf ("effect-version\t%d\n", (int) effect->version);
    std::printf ("category\t%ld\n", (long) effect->dispatcher (effect, effGetPlugCategory, 0, 0, nullptr, 0.0f));
    // Gets the answers out before the plug-in is closed, in case closing it crashes.
    std::fflush (stdout);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose (module);
    return 0;
}
