// The document outline and the link annotations of the PDF export.
#include "platform/runtime/MathUtils.h"
#include "platform/runtime/SysUtils.h"
#include "report/engine/ktxPage.h"
#include "report/engine/ktxPreviewPages.h"
#include "report/engine/ktxUtils.h"
#include "report/engine/ktxXML.h"
#include "report/output/ktxExportPDF.h"

// ---------------------------------------------------------------------------
// Links

void TktxPDFExport::AddObjectLink(const AnsiString& url) {
  // A "#" link whose anchor can't be found adds no annotation at all, so the object stays plain
  // text or picture.
  if (url[0] == '#') {
    Integer page = 0;
    Extended top = 0;
    if (FindAnchor(url.substr(1), page, top))
      AddPageLink(page, top);
  } else if (url[0] == '@') {
    // The number after "@" counts from one and DestPage from zero: "@3" gives page 2. Such a link
    // aims at the top of its page.
    AddPageLink(StrToInt(url.substr(1)) - 1, 0);
  } else {
    AddUriLink(url);
  }
}

bool TktxPDFExport::FindAnchor(const AnsiString& name, Integer& page, Extended& top) const {
  // Anchors can be looked up only in a TktxPreviewPages store. With another store, or none, the
  // search fails just as for an unknown name, and page and top keep the caller's values.
  auto* store = dynamic_cast<TktxPreviewPages*>(FStore);
  TktxXMLItem* anchor = store ? store->FindAnchor(name) : nullptr;
  if (!anchor)
    return false;
  page = StrToInt(anchor->GetAttribute("page"));
  top = TextToFloat(anchor->GetAttribute("top"));
  return true;
}

void TktxPDFExport::AddUriLink(const AnsiString& url) {
  // The number is taken now so that the page can refer to the annotation. The object itself is
  // written later by WriteAnnotations, which needs the same number in annot.Number.
  const Integer n = NewObject();
  FAnnotRefs += ObjectReferenceText(n) + "\r\n";
  TktxPDFAnnot annot;
  annot.Number = n;
  // FRect holds the number texts of the object being exported, so it must be set before a link is
  // added. The order is left, bottom, right, top.
  annot.Rect = FRect.Left + " " + FRect.Bottom + " " + FRect.Right + " " + FRect.Top;
  // A protected file's reader decrypts every string, the URI's too.
  annot.Hyperlink = FProtected ? EncryptedString(UriText(url), n) : PdfStringText(url);
  FAnnots.push_back(annot);
}

void TktxPDFExport::AddPageLink(Integer page, Extended y) {
  const Integer n = NewObject();
  FAnnotRefs += ObjectReferenceText(n) + "\r\n";
  TktxPDFAnnot annot;
  annot.Number = n;
  annot.Rect = FRect.Left + " " + FRect.Bottom + " " + FRect.Right + " " + FRect.Top;
  // This is the report's page number, not its place in the exported file. WriteAnnotations
  // translates it, because a link may lead to a page that is exported later.
  annot.DestPage = page;
  annot.DestY = Integer(Round(PdfY(y)));
  FAnnots.push_back(annot);
}

// ---------------------------------------------------------------------------
// Exported pages

bool TktxPDFExport::IsPageExported(Integer page) const {
  // The list holds page numbers as text counted from one, hence the added one. An empty or absent
  // list means that every page is exported.
  return !FPageList || FPageList->Count() == 0 || FPageList->IndexOf(IntToStr(page + 1)) >= 0;
}

Integer TktxPDFExport::ExportedPageIndex(Integer page) const {
  if (!FPageList || FPageList->Count() == 0)
    return page;
  // The position in the list is also the index into FPages and FPageObjects. With "2" and "5"
  // listed, page 4 is found as "5" and gives 1, while page 2 is looked up as "3" and gives -1.
  return FPageList->IndexOf(IntToStr(page + 1));
}

// ---------------------------------------------------------------------------
// Outline

void TktxPDFExport::BuildOutlineTree(TktxPDFOutlineNode* parent, Integer& base) {
  // Numbers are handed out parent first, then its subtree, then the next sibling. WriteOutlineNode
  // must write in this same order, since references are made from these numbers before the objects
  // exist.
  TktxPDFOutlineNode* previous = nullptr;
  for (Integer i = 0; i < FOutline->GetCount(); ++i) {
    AnsiString text;
    Integer page = 0, top = 0;
    FOutline->GetItem(i, text, page, top);
    // Skipping happens before LevelDown, so the entries below a skipped one are left out with it.
    if (!IsPageExported(page))
      continue;
    auto* node = new TktxPDFOutlineNode;
    node->Title = text;
    node->Dest = page;
    node->Top = top;
    node->Prev = previous;
    node->Parent = parent;
    if (previous)
      previous->Next = node;
    else
      parent->First = node;
    base += 1;
    node->Number = base;
    // LevelDown moves the position inside the shared FOutline. The matching LevelUp has to come
    // before the next GetItem, or the loop would read from the wrong level.
    FOutline->LevelDown(i);
    // The children are numbered from the node's number on; the next sibling
    // comes after the whole subtree.
    Integer childBase = base;
    BuildOutlineTree(node, childBase);
    // If the node is 11 and has two childless children, they get 12 and 13. CountTree is then 2,
    // base becomes 13 and the next sibling gets 14.
    base += node->CountTree;
    FOutline->LevelUp();
    // Count takes in direct children only, CountTree all descendants; the numbering depends on the
    // second.
    parent->Count += 1;
    parent->CountTree += node->CountTree + 1;
    previous = node;
  }
  parent->Last = previous;
}

Integer TktxPDFExport::WriteOutline() {
  if (!FOutline)
    return 0;
  TktxPDFOutlineNode root;
  // The list must be filled before BuildOutlineTree asks it which pages are exported.
  // WriteAnnotations uses it again and makes its own only when there is none.
  FPageList = std::make_unique<TStringList>();
  if (!PageNumbers.empty() && FStore)
    ParsePageRange(PageNumbers, FPageList.get(), FStore->GetCount());
  FOutline->LevelRoot();
  // The root is the next object written: the entries follow it.
  Integer base = ObjectCount() + 1;
  root.Number = base;
  BuildOutlineTree(&root, base);
  Integer rootNumber = 0;
  // When no entry is left, no object is written and the result is 0, the same as without an
  // outline.
  if (root.CountTree >= 1) {
    // This must return the number already stored in root.Number. No other object may be started
    // between the numbering and the last outline node.
    rootNumber = NewObject();
    WriteLine(ObjectHeaderText(rootNumber));
    WriteLine("<<");
    WriteLine("/Type /Outlines");
    WriteLine("/Count " + IntToStr(root.Count));
    WriteLine("/First " + ObjectReferenceText(root.First->Number));
    WriteLine("/Last " + ObjectReferenceText(root.Last->Number));
    WriteLine(">>");
    WriteLine("endobj");
    WriteOutlineNode(root.First);
  }
  return rootNumber;
}

void TktxPDFExport::WriteOutlineNode(TktxPDFOutlineNode* first) {
  // Siblings in a loop, children by recursion: the depth of the recursion is
  // the depth of the outline, not its length.
  for (TktxPDFOutlineNode* node = first; node; node = node->Next) {
    const Integer number = NewObject();
    WriteLine(ObjectHeaderText(number));
    WriteLine("<<");
    WriteLine("/Title " + PdfTextString(AnsiToWide(node->Title), number));
    WriteLine("/Parent " + ObjectReferenceText(node->Parent->Number));
    if (node->Prev)
      WriteLine("/Prev " + ObjectReferenceText(node->Prev->Number));
    if (node->Next)
      WriteLine("/Next " + ObjectReferenceText(node->Next->Number));
    if (node->First) {
      WriteLine("/First " + ObjectReferenceText(node->First->Number));
      WriteLine("/Last " + ObjectReferenceText(node->Last->Number));
      WriteLine("/Count " + IntToStr(node->Count));
    }
    const Integer k = ExportedPageIndex(node->Dest);
    if (k >= 0 && k < Integer(FPageObjects.size())) {
      // Top is scaled by 0.75 and counted from the page's bottom edge: a top of 100 on a page 842
      // high gives 842 - 75 = 767.
      const Int64 y = Round(FPages[size_t(k)].Height - node->Top * 0.75L);
      WriteLine("/Dest [" + ObjectReferenceText(FPageObjects[size_t(k)]) + " /XYZ 0 " +
                IntToStr(y) + " 0]");
    }
    WriteLine(">>");
    WriteLine("endobj");
    // A node without children passes null here, which ends the loop at once.
    WriteOutlineNode(node->First);
  }
}

// ---------------------------------------------------------------------------
// Annotations

void TktxPDFExport::WriteAnnotations() {
  if (!FPageList) {
    FPageList = std::make_unique<TStringList>();
    if (!PageNumbers.empty() && FStore)
      ParsePageRange(PageNumbers, FPageList.get(), FStore->GetCount());
  }
  for (const TktxPDFAnnot& annot : FAnnots) {
    // The number was reserved while the page was being exported, so the object's place in the file
    // is recorded only now.
    SetObjectOffset(annot.Number);
    WriteLine(ObjectHeaderText(annot.Number));
    WriteLine("<<");
    WriteLine("/Type /Annot");
    WriteLine("/Subtype /Link");
    WriteLine("/Rect [" + annot.Rect + "]");
    // AddPageLink leaves Hyperlink empty, and that is what tells a page link from a URI link.
    if (!annot.Hyperlink.empty()) {
      WriteLine("/BS << /W 0 >>");
      WriteLine("/A <<");
      WriteLine("/URI " + annot.Hyperlink);
      WriteLine("/Type /Action");
      WriteLine("/S /URI");
      WriteLine(">>");
    } else {
      // The third number is the line width; zero hides the border, as "/W 0" does for URI links.
      WriteLine("/Border [16 16 0]");
      // A target page outside the exported range has no destination; the
      // annotation is still written, since its page already refers to it.
      const Integer k = ExportedPageIndex(annot.DestPage);
      if (k >= 0 && k < Integer(FPageObjects.size()))
        WriteLine("/Dest [" + ObjectReferenceText(FPageObjects[size_t(k)]) + " /XYZ null " +
                  IntToStr(annot.DestY) + " null]");
    }
    WriteLine(">>");
    WriteLine("endobj");
  }
}
