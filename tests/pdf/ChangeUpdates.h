#pragma once

// Incremental updates appended to the signed changes-* fixtures.

#include <string>
#include <vector>

struct NewObject {
    int num;
    std::string text;
};

// The newest text of object num.
std::string newestObject(const std::string& pdf, int num);
// Appends the objects with a cross-reference table.
std::string appendUpdate(const std::string& pdf, const std::vector<NewObject>& objects);
// Appends the update named kind (see the head of pdf_fixture.cpp); throws
// for an unknown kind.
std::string appendChange(const std::string& pdf, const std::string& kind);
