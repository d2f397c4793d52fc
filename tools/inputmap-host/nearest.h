// The known name closest to a misspelt one, for "did you mean" hints.
#pragma once

#include <string>
#include <vector>

// The candidate that means the same key as name (kKeyWordMeanings: RAR-DN
// for RIGHTARROW-DN, ESC-DN for ESCAPE-DN); else the candidate with the
// fewest edits from name (ignoring case when told), when it is close enough
// to be a likely misspelling; empty otherwise.
std::string nearestName(const std::string& name, const std::vector<std::string>& candidates, bool ignoreCase = false);

// "a, b or c", each in quotes when quoted is set.
std::string listOfNames(const std::vector<std::string>& names, bool quoted = false);
