#pragma once
// What names a book in the EPUB and HTML it becomes: an identifier that is the same for the same book,
// and the date of its database as those formats write dates.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace folidex {

// "urn:uuid:..." of version 8 (of this program's own making): a hash of the parts, each apart from
// the next, so the same parts always give the same identifier.
std::string contentIdentifier(std::initializer_list<std::string_view> parts);

// A stored date field ("YYYY-MM-DDThh:mm:ssZ"), read in its epoch (core/PalmDate.h).
std::string isoDateTime(std::int32_t stored);

} // namespace folidex
