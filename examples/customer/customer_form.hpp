// A customer record form: the kind of screen a host program builds with the form routines.
//
// Eight fields on two columns, Confirm and Bell on (the cursor stops at the end of a full field
// and the bell rings), and a vertical bar "│" as the delimiter. The record is checked after the
// read, and a bad postcode read again at once: the re-read loop a host writes (docs/host.md).
// RunCustomerForm works on whatever console the process has, so the program runs it on the
// terminal and the tests on a VirtualConsole.
#pragma once

#include <cstdint>
#include <string>

namespace customer {

// One customer, as the host program keeps it: UTF-8 text. RunCustomerForm pads or cuts each value
// to its field's width in characters (numbers are right-aligned) and hands back the values as
// UTF-8 again, without that padding (vellumix::ValueText): the spaces after the text, and the
// spaces before a number. A character code page 437 lacks shows and comes back as "?"
// (Utf8ToCp437).
struct CustomerRecord {
  std::string number;    // digits, right-aligned
  std::string name;      // any printable text
  std::string street;    // any printable text
  std::string city;      // upper case
  std::string postcode;  // upper case
  std::string phone;     // digits
  std::string contact;   // letters only
  std::string credit;    // digits, right-aligned
};

struct CustomerOutcome {
  CustomerRecord record;     // the values fetched after the read
  std::int16_t readkey = 0;  // how the read ended: an exit code, plus 256 when changed
};

// Paints the form on the process's console, lets the user edit it from the first field
// on and fetches the values. Unless the read ended with Esc, the postcode must hold a digit:
// while it does not, a message says so, the bell rings, and the form is read again from the
// postcode, the other values kept as edited. Then the message goes, channel 1 is closed, and the
// screen is left showing the form. The outcome is the last read's. Console errors propagate as
// vellumix::ConsoleError.
CustomerOutcome RunCustomerForm(const CustomerRecord& start);

// How a read ended, in words, for example "Enter on the last field, changed". "Changed" speaks
// of the field that ended the read: the change mark is set by that field's last visit only.
std::string ExitInWords(std::int16_t readkey);

// The lines the program prints on the normal terminal after the form: one per field, with the
// value between brackets so that its ends show, then how the read ended.
std::string Report(const CustomerOutcome& outcome);

}  // namespace customer
