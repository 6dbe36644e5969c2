#pragma once

#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A file of the generated fixtures or of the outside corpus.
Bytes fixture(const std::string& name);
Bytes corpusFile(const std::string& name);

// The SM3 digest of the fixtures' document, as their dataHash holds it.
Bytes documentDigest();

std::string text(const Bytes& bytes);
