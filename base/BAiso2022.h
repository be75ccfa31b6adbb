// DICOM text in a Specific Character Set with code extensions ("ISO 2022 IR ..." terms) to UTF-8:
// escape sequences designate the G0 and G1 sets, the first value's set is in force at the start and
// again at each value, component and group delimiter, end of line and page (PS3.5 6.1.2.5).
#pragma once

#include <string>
#include <string_view>

// Whether the term (the whole, possibly multi-valued (0008,0005)) uses code extensions.
bool BAusesCodeExtensions(std::string_view term);
// Decodes `bytes` into UTF-8. Characters of a set that is not designated, or that the set lacks,
// become "?"; false when nothing could be decoded (an unknown first value).
bool BAdecodeIso2022(std::string_view bytes, std::string_view term, std::string& out);
