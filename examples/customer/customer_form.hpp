// A customer record form: the kind of screen a host program builds with the form routines.
//
// Eight fields on two columns, Confirm and Bell on (the cursor stops at the end of a full field
// and the bell rings), and a vertical bar as the delimiter. RunCustomerForm works on whatever
// backend the console has, so the program runs it on the terminal and the tests on a
// VirtualConsole.
#pragma once

#include <cstdint>
#include <string>

namespace customer {

// One customer, as the host program keeps it. RunCustomerForm pads or cuts each value to its
// field's width (numbers are right-aligned) and hands back the values as the fields hold them.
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

// Paints the form on the console's current backend, lets the user edit it from the first field
// on, fetches the values and closes channel 1. The screen is left showing the form as it was
// left. Console errors propagate as vellumix::ConsoleError.
CustomerOutcome RunCustomerForm(const CustomerRecord& start);

// How a read ended, in words, for example "Enter on the last field, changed". "Changed" speaks
// of the field that ended the read: the change mark is set by that field's last visit only.
std::string ExitInWords(std::int16_t readkey);

// The lines the program prints on the normal terminal after the form: one per field, with the
// value between brackets so that its width shows, then how the read ended.
std::string Report(const CustomerOutcome& outcome);

}  // namespace customer
