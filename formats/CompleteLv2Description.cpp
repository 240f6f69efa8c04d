// Completes the LV2 description the framework writes (dsp.ttl), which it writes in ways LV2
// hosts misread:
//  - the plug-in is classed only as lv2:Plugin: add the class given;
//  - the maker's homepage and e-mail, when unset, are written as empty links, which resolve
//    to the description file itself: drop them;
//  - scale points carry normalised values while the range is in the parameter's own units:
//    a host's menu would send 0.1667 for the sixth of 31 items. Write them in the range's units.
// Rewrites the file in place; a file already completed is left as it is.
//
// velmora-lv2-description DSP.TTL CLASS     (CLASS as in the file, e.g. lv2:ReverbPlugin)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
bool startsWith (const std::string& s, const std::string& prefix) { return s.compare (0, prefix.size(), prefix) == 0; }

std::string trimmed (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t");
    const auto last = s.find_last_not_of (" \t");
    return first == std::string::npos ? std::string() : s.substr (first, last - first + 1);
}

/** The number after a key such as "lv2:minimum" on a line, NaN if the line has none. */
double numberAfter (const std::string& line, const std::string& key)
{
    const auto t = trimmed (line);
    if (! startsWith (t, key + " "))
        return std::nan ("");
    char* end = nullptr;
    const auto text = t.substr (key.size() + 1);
    const double x = std::strtod (text.c_str(), &end);
    return end == text.c_str() ? std::nan ("") : x;
}

std::string numberText (double x)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.9g", x);
    return text;
}

int fail (const std::string& message)
{
    std::fprintf (stderr, "velmora-lv2-description: %s\n", message.c_str());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return fail ("usage: velmora-lv2-description DSP.TTL CLASS");
    const std::string path = argv[1], pluginClass = argv[2];

    std::vector<std::string> lines;
    {
        std::ifstream in (path);
        if (! in)
            return fail ("cannot read " + path);
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
    }

    const std::string plainClass = "\ta lv2:Plugin ;";
    std::ostringstream out;
    bool classed = false;
    double minimum = std::nan (""), maximum = std::nan ("");
    for (const auto& line : lines)
    {
        if (line == "\ta " + pluginClass + " , lv2:Plugin ;")
            return 0; // completed already
        if (line.empty())
            minimum = maximum = std::nan ("");
        if (const auto x = numberAfter (line, "lv2:minimum"); ! std::isnan (x))
            minimum = x;
        if (const auto x = numberAfter (line, "lv2:maximum"); ! std::isnan (x))
            maximum = x;

        const auto t = trimmed (line);
        if (line == plainClass && ! classed)
        {
            out << "\ta " << pluginClass << " , lv2:Plugin ;\n";
            classed = true;
        }
        else if (t == "foaf:homepage <> ;" || t == "foaf:mbox <> ;")
        {
            continue;
        }
        else if (const auto v = numberAfter (line, "rdf:value"); ! std::isnan (v))
        {
            if (std::isnan (minimum) || std::isnan (maximum) || v < 0.0 || v > 1.0)
                return fail ("a scale point outside a parameter's 0..1: " + t);
            auto x = minimum + v * (maximum - minimum);
            if (std::abs (x - std::round (x)) < 1.0e-3 * (maximum - minimum))
                x = std::round (x); // steps of one item: the written fraction is rounded
            out << line.substr (0, line.find ("rdf:value")) << "rdf:value " << numberText (x) << " ;\n";
        }
        else
        {
            out << line << "\n";
        }
    }
    if (! classed)
        return fail ("no \"a lv2:Plugin\" statement in " + path);

    std::ofstream file (path, std::ios::trunc);
    file << out.str();
    return file ? 0 : fail ("cannot write " + path);
}
