// Edit distance between two byte strings, as the licence-plate filter compares plate readings.
#pragma once

// The number of single-byte insertions, deletions and substitutions that turn `a` into `b`, each
// costing 1. Bytes are compared as they are: a character of several UTF-8 bytes counts as several,
// and upper and lower case differ. A null pointer counts as the empty string. Takes time
// proportional to the product of the lengths; when the working memory cannot be had, gives the
// greater of the two lengths, which is never below the true distance.
int levenshteinDistance(char const* a, char const* b);
