/*
 * Reads test inputs as raw bytes from the fixture folder or the outside corpus folder set at build
 * time. An unreadable file records a non-fatal test failure and yields whatever was read, usually
 * nothing.
 */
#include "SealFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

Bytes fixture(const std::string& name)
{
    return readFile(std::string(SEAL_FIXTURE_DIR) + "/" + name);
}

Bytes corpusFile(const std::string& name)
{
    return readFile(std::string(NIMBRA_CORPUS_DIR) + "/" + name);
}

Bytes documentDigest()
{
    return fixture("digest.bin");
}

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
