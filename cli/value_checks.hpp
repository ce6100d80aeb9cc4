// The checks of vellumix-form's values once a read has ended forward: --required and --pattern,
// and what the command says of a value they refuse, on the screen and on standard error.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "form_args.hpp"

namespace vellumix::cli {

struct Refusal {
  std::size_t field = 0;  // the refused field's index in FormSpec::fields
  // What row 25 shows, code page 437, at most 78 columns: the field's --message, or its label
  // and what it needs ("Postcode needs a value matching ^[0-9]{5}$").
  std::string shown;
  // What standard error says after the field's name: "the value is empty, and the field has
  // --required".
  std::string reason;
};

// The first field, in the order of the fields, whose value its checks refuse: empty with
// --required, or not empty and not matching its --pattern. `values` are as the fields hold them
// (code page 437, at their widths); the checks take their text as ValueText gives it.
std::optional<Refusal> FirstRefusal(const FormSpec& form, const std::vector<std::string>& values);

}  // namespace vellumix::cli
