// The sample page's markup: one element of every type and subtype, as element records of the
// native XML format that AddElementXML takes, laid out on a sheet of 1000 by 800 page units.
#pragma once

#include <string>
#include <vector>

struct SampleRecord {
    const char* what; // what the host prints for it
    std::string xml;  // <VantrellMarkup><Entity>...</Entity></VantrellMarkup>
};

// The records in drawing order.
std::vector<SampleRecord> SampleRecords();

// The cut-out ring of the sample's measured area, as the page command that adds it takes it
// after the element's handle: the point count, then x and y of each point.
std::string SampleCutoutArguments();

// Which record the host selects, and which gets the cut-out.
inline constexpr const char* kSampleSelected = "callout";
inline constexpr const char* kSampleMeasuredArea = "measured area";
