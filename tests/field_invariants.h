// The invariants of a text field, checked by the property test and the fuzz target.
#pragma once

#include <string>

#include "number_entry/text_field.h"

// An empty string when the field is sound, else what is wrong with it.
std::string FieldInvariantViolation(const InputField& field);
