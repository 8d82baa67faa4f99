// Keeps the engine library non-empty until its first class lands.
namespace vellmark {
int EnginePlaceholder() { return 0; }
} // namespace vellmark
