#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace TestAutomation {

class JsonRequest;

// The fields each request may carry, checked before anything acts on it: any process of the user can
// send a request, so a field of the wrong type, out of range, missing or unknown refuses the request
// whole, with an error that names the field.
class RequestFields
{
public:
  // The longest text a field of an application's request may hold.
  static constexpr size_t kMaxText = 64 * 1024;
  // The longest text one "typeText" may type: the keys reach the window far slower than they are sent.
  static constexpr size_t kMaxTypedText = 1000;

  // The fields of the library's own requests, as read: the display's input and the records.
  struct OwnFields
  {
    int m_x = 0;
    int m_y = 0;
    int m_button = 1;
    int m_count = 1;
    std::string m_text;
    std::string m_action;
    unsigned long long m_since = 0;
    bool m_bSinceGiven = false;
  };

  // The requests the library answers itself, then the application's requests whose fields it knows.
  static const std::vector<std::string>& KnownRequests();
  // Whether the name is one of the library's own requests; for one, error is empty when its fields were
  // read into fields, else it names the first field that is wrong.
  static bool ReadOwnRequest(const std::string& name, const JsonRequest& request, OwnFields& fields,
                             std::string& error);
  // The error of the first field that is not one of the names; empty when all are.
  static std::string OnlyThese(const JsonRequest& request, std::initializer_list<const char*> names);
  // The fields of a request handled by the application: the ones it reads must be there with their
  // types. Requests it registers that are not listed here may carry texts, numbers and true or false.
  static std::string CheckApplicationRequest(const std::string& name, const JsonRequest& request);
};

} // namespace TestAutomation
