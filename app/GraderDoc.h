#pragma once
// The program's one document. It holds nothing: the view owns the work in progress, and
// images are opened and saved by the view, never through the document.

class CGraderDoc {
public:
  CGraderDoc() = default;
  virtual ~CGraderDoc() = default;

  // Reading and writing the document's contents does nothing.
  virtual void Serialize(bool bStoring);
  virtual bool OnNewDocument();

  // The document name of the document string; the caption is this name followed by " - ".
  static const char* DocumentName() { return "Centrova"; }
};
