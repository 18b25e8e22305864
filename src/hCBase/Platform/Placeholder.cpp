namespace { int placeholder_; }
