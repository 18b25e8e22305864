// A tiny loadable library for the Library tests.
extern "C" {

__attribute__((visibility("default"))) int hc_test_plugin_answer()
{
  return 42;
}

__attribute__((visibility("default"))) int hc_test_plugin_add(int a, int b)
{
  return a + b;
}
}
