#pragma once

#include <initializer_list>
#include <string>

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

  // The error of the first field that is not one of the names; empty when all are.
  static std::string OnlyThese(const JsonRequest& request, std::initializer_list<const char*> names);
  // The fields of a request handled by the application: the ones it reads must be there with their
  // types. Requests it registers that are not listed here may carry texts, numbers and true or false.
  static std::string CheckApplicationRequest(const std::string& name, const JsonRequest& request);
};

} // namespace TestAutomation
