// Drives the LV2 plug-in in our lilv host as a host's generic controls do, one step per
// argument, and prints what the plug-in answers, a line each:
//
// lilv-probe BUNDLE_DIR URI RATE BLOCK STEP...
//   out-bytes N         (first) atom outputs of N bytes, below what the plug-in asks for
//   describe            class, maker, and each parameter's range, default and scale points
//   set PROPERTY VALUE  a patch:Set of a float, sent with the next run
//   get [PROPERTY]      a patch:Get, sent with the next run
//   run                 one block (activating first): "notify PROPERTY VALUE" per patch:Set sent
//   save                "state KEY TYPE TEXT" per string property stored
//   restore KEY TEXT    restores one string property;  restore-int KEY N  one int property
#include "lilvhost/LilvPluginHost.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Returns 1 so that main can report and leave in one statement. The message goes to stderr, which
// keeps stdout to the plug-in's answers.
int fail (const std::string& message)
{
    std::fprintf (stderr, "lilv-probe: %s\n", message.c_str());
    return 1;
}

// A missing node becomes "-", so an output line keeps its number of fields when the bundle lacks
// that datum. The text is copied, so the result outlives the node it came from.
std::string text (const LilvNode* node)
{
    if (node == nullptr)
        return "-";
    return lilv_node_is_uri (node) ? lilv_node_as_uri (node) : lilv_node_as_string (node);
}

// Works from the bundle's data alone, in a lilv world of its own, so it needs no running instance
// and leaves the host untouched. An unknown URI prints nothing and is not reported as a failure.
void describe (const std::string& bundle, const std::string& uri)
{
    LilvWorld* world = lilv_world_new();
    lilv_world_load_all (world); // the specifications' classes, from LV2_PATH
    // lilv expects a bundle's URI to end in a slash, as a directory's does.
    auto* bundleNode = lilv_new_file_uri (world, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle (world, bundleNode);
    auto* uriNode = lilv_new_uri (world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uriNode);
    if (plugin != nullptr)
    {
        std::printf ("class %s\n", text (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))).c_str());
        // The three author getters hand over new nodes, or null when the bundle names none; the
        // loop prints and frees each, and lilv_node_free accepts null.
        for (auto [what, node] : { std::pair { "maker-name", lilv_plugin_get_author_name (plugin) },
                 std::pair { "maker-email", lilv_plugin_get_author_email (plugin) },
                 std::pair { "maker-homepage", lilv_plugin_get_author_homepage (plugin) } })
        {
            std::printf ("%s %s\n", what, text (node).c_str());
            lilv_node_free (node);
        }

        auto* writable = lilv_new_uri (world, LV2_PATCH__writable);
        auto* minimum = lilv_new_uri (world, LV2_CORE__minimum);
        auto* maximum = lilv_new_uri (world, LV2_CORE__maximum);
        auto* defaultValue = lilv_new_uri (world, LV2_CORE__default);
        auto* scalePoint = lilv_new_uri (world, LV2_CORE__scalePoint);
        auto* value = lilv_new_uri (world, "http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
        auto* label = lilv_new_uri (world, "http://www.w3.org/2000/01/rdf-schema#label");
        LilvNodes* parameters = lilv_plugin_get_value (plugin, writable);
        // Nodes taken from the collection with lilv_nodes_get belong to it and must not be freed
        // here. Those that lilv_world_get returns are the caller's, so lo, hi, initial, v and l
        // are each freed.
        LILV_FOREACH (nodes, it, parameters)
        {
            const LilvNode* parameter = lilv_nodes_get (parameters, it);
            auto* lo = lilv_world_get (world, parameter, minimum, nullptr);
            auto* hi = lilv_world_get (world, parameter, maximum, nullptr);
            std::printf ("range %s %g %g\n", lilv_node_as_uri (parameter), lilv_node_as_float (lo), lilv_node_as_float (hi));
            auto* initial = lilv_world_get (world, parameter, defaultValue, nullptr);
            // Nine significant digits identify a float exactly: 0.1f prints as 0.100000001. The
            // range line above makes do with the six of %g.
            std::printf ("default %s %.9g\n", lilv_node_as_uri (parameter), lilv_node_as_float (initial));
            lilv_node_free (lo);
            lilv_node_free (hi);
            lilv_node_free (initial);
            // Each scale point is a node with its own value and label, so they are looked up on
            // the point and not on the parameter.
            LilvNodes* points = lilv_world_find_nodes (world, parameter, scalePoint, nullptr);
            LILV_FOREACH (nodes, p, points)
            {
                const LilvNode* point = lilv_nodes_get (points, p);
                auto* v = lilv_world_get (world, point, value, nullptr);
                auto* l = lilv_world_get (world, point, label, nullptr);
                std::printf ("point %s %.9g %s\n", lilv_node_as_uri (parameter), lilv_node_as_float (v), text (l).c_str());
                lilv_node_free (v);
                lilv_node_free (l);
            }
            lilv_nodes_free (points);
        }
        lilv_nodes_free (parameters);
        for (auto* n : { writable, minimum, maximum, defaultValue, scalePoint, value, label })
            lilv_node_free (n);
    }
    lilv_node_free (uriNode);
    lilv_node_free (bundleNode);
    lilv_world_free (world);
}
} // namespace

int main (int argc, char** argv)
{
    // The program name and four arguments are the minimum. With exactly those, the bundle is
    // loaded, no step runs and the exit code is 0.
    if (argc < 5)
        return fail ("usage: lilv-probe BUNDLE_DIR URI RATE BLOCK STEP...");
    const std::string bundle = argv[1], uri = argv[2];
    const double rate = std::atof (argv[3]);
    const int block = std::atoi (argv[4]);

    velmora::tools::LilvPluginHost host;
    host.loadBundle (bundle);
    bool instantiated = false;
    // Instantiates on the first step that needs the plug-in, and does nothing on later calls. The
    // delay lets out-bytes set the buffer size beforehand.
    const auto ready = [&] {
        if (! instantiated && ! host.instantiate (uri, rate, block))
            return false;
        instantiated = true;
        return true;
    };

    for (int i = 5; i < argc; ++i)
    {
        const std::string step = argv[i];
        // True when n more arguments follow the step word. With argc 8 and the step at index 6,
        // one argument fits (7 < 8) but two do not (8 < 8 fails).
        const auto hasArguments = [&] (int n) { return i + n < argc; };
        // Accepted only before instantiation. A later out-bytes matches no branch and ends as an
        // unknown step.
        if (step == "out-bytes" && hasArguments (1) && ! instantiated)
        {
            host.setOutputAtomBytes ((size_t) std::atol (argv[++i]));
            continue;
        }
        if (step == "describe")
        {
            describe (bundle, uri);
            continue;
        }
        // Every step below needs an instance, so even a misspelt step word instantiates the
        // plug-in before it is rejected.
        if (! ready())
            return fail (host.error());
        if (step == "set" && hasArguments (2))
        {
            if (! host.setFloatParameter (argv[i + 1], (float) std::atof (argv[i + 2])))
                return fail ("cannot queue a patch:Set");
            // Skips the two arguments; the loop's own increment then passes the step word. A set
            // at index 5 reads 6 and 7, leaves i at 7, and the next step is read at 8.
            i += 2;
        }
        else if (step == "get")
        {
            // The property is optional, so a colon decides: URIs contain one and step words do
            // not. In "get run" the second word is therefore left to be the next step.
            const bool named = hasArguments (1) && std::strchr (argv[i + 1], ':') != nullptr;
            if (! host.requestParameter (named ? argv[i + 1] : ""))
                return fail ("cannot queue a patch:Get");
            i += named ? 1 : 0;
        }
        else if (step == "run")
        {
            host.activate();
            host.run (block);
            for (const auto& n : host.notifications())
                std::printf ("notify %s %.9g\n", n.propertyUri.c_str(), n.value);
            // Closes the block's output, so that consecutive runs can be told apart even when the
            // plug-in sent nothing.
            std::printf ("ran\n");
        }
        else if (step == "save")
        {
            // Other property types are left out. The length is bounded by the stored size, so a
            // value without a terminating zero is not read past its end.
            for (const auto& p : host.saveState())
                if (p.typeUri == LV2_ATOM__String)
                    std::printf ("state %s %s %.*s\n", p.keyUri.c_str(), p.typeUri.c_str(),
                                 (int) strnlen (reinterpret_cast<const char*> (p.value.data()), p.value.size()),
                                 reinterpret_cast<const char*> (p.value.data()));
        }
        else if ((step == "restore" || step == "restore-int") && hasArguments (2))
        {
            velmora::tools::LilvPluginHost::StateProperty p;
            p.keyUri = argv[i + 1];
            if (step == "restore")
            {
                p.typeUri = LV2_ATOM__String;
                // The extra byte is the terminating zero, which is part of an atom String's body:
                // "abc" is stored as 4 bytes.
                p.value.assign (argv[i + 2], argv[i + 2] + std::strlen (argv[i + 2]) + 1);
            }
            else
            {
                p.typeUri = LV2_ATOM__Int;
                const int32_t n = std::atoi (argv[i + 2]);
                p.value.resize (sizeof n);
                // An atom Int is a 32-bit integer in the machine's own byte order, so its four
                // bytes are copied as they are.
                std::memcpy (p.value.data(), &n, sizeof n);
            }
            if (! host.restoreState ({ p }))
                return fail ("restore failed");
            i += 2;
        }
        else
        {
            // Also reached by a known step with too few arguments, such as a set without its
            // value.
            return fail ("unknown step " + step);
        }
    }
    // Runs before the host is destroyed at the end of main, so the answers are out even if tearing
    // the plug-in down goes wrong.
    std::fflush (stdout);
    return 0;
}
