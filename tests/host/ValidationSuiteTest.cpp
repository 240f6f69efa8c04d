/*
 * Runs each validation case against each of the three plug-in formats as a separate gtest row.
 * rows pairs every module with every entry of validationCases, and the test starts the validation
 * tool once per pair and takes exit code 0 as a pass.
 */
#include "host/ModuleRun.h"

#include "tools/validate/ValidationCases.h"

#include <gtest/gtest.h>

namespace
{
struct Row
{
    std::string format;
    std::string module;
    std::string caseName;
    bool needsDisplay;
};

std::vector<Row> rows()
{
    const std::pair<const char*, const char*> modules[] = {
        { "VST3", VELMORA_VST3_MODULE }, { "LV2", VELMORA_LV2_MODULE }, { "VST", VELMORA_VST2_MODULE } };
    std::vector<Row> result;
    for (const auto& [format, path] : modules)
        for (const auto& c : velmora::tools::validationCases())
            result.push_back ({ format, path, c.name.toStdString(), c.needsDisplay });
    return result;
}

std::ostream& operator<< (std::ostream& os, const Row& r) { return os << r.format << ' ' << r.caseName; }

class ValidationSuite : public ::testing::TestWithParam<Row> {};

// Each row runs in a child process of its own, so a crash fails the row and nothing else.
TEST_P (ValidationSuite, Passes)
{
    const auto& row = GetParam();
    const auto* display = std::getenv ("DISPLAY");
    // An unset and an empty DISPLAY both count as having none; such rows are skipped, not failed.
    if (row.needsDisplay && (display == nullptr || *display == 0))
        GTEST_SKIP() << "no display";
    // Allows 300000 ms, or five minutes, in place of the default two.
    const auto run = ModuleRun::run ({ VELMORA_VALIDATE_TOOL, "--module", row.module, "--case", row.caseName }, 300000);
    EXPECT_EQ (run.exitCode, 0) << run.output;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.startsWith (row.caseName))
            std::cout << row.format << '\t' << line << std::endl; // one line per row
}

INSTANTIATE_TEST_SUITE_P (Rows, ValidationSuite, ::testing::ValuesIn (rows()), [] (const auto& info)
{
    // gtest allows only letters, digits and underscores here, so other characters are replaced.
    // Case names that differ only in such characters would collide.
    auto name = info.param.format + "_" + info.param.caseName;
    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return name;
});
} // namespace
