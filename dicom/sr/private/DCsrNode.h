// Structured-report content trees: one node per content item, children in order, written to and read
// from the nested Content Sequences of a dataset. Every sequence and item written has undefined length
// and ends with its delimitation item.
#pragma once

#include <cstdint>
#include <string>

#include "BAtree.h"
#include "DCcodedEntry.h"
#include "DCdataset.h"
#include "DCvalues.h"

namespace DCdata {

enum SrValueType : int32_t {
  SR_CONTAINER = 0, SR_TEXT, SR_CODE, SR_NUM, SR_PNAME, SR_DATE, SR_TIME, SR_DATETIME, SR_UIDREF,
  SR_IMAGE, SR_WAVEFORM, SR_COMPOSITE, SR_SCOORD, SR_TCOORD,
  SR_VALUE_TYPE_COUNT
};

enum SrRelationship : int32_t {
  SR_CONTAINS = 0, SR_HAS_PROPERTIES, SR_INFERRED_FROM, SR_SELECTED_FROM, SR_HAS_OBS_CONTEXT,
  SR_HAS_ACQ_CONTEXT, SR_HAS_CONCEPT_MOD,
  SR_NO_RELATIONSHIP = 7
};

// "CONTAINER" ... "TCOORD"; null outside the table.
const char* valueTypeName(int index);
// "CONTAINS" ... "HAS CONCEPT MOD"; null for 7 (none) and outside the table.
const char* relationshipName(int index);

class SrNode : public BAtree {
 public:
  ~SrNode() override;

  int32_t valueType() const { return valueType_; }
  const CodedEntry& conceptName() const { return conceptName_; }
  void setConceptName(const CodedEntryBase& entry) { conceptName_.assign(entry); }
  int32_t relationship() const { return relationship_; }
  // 0 to 6 are taken; anything else leaves the relationship unchanged.
  void setRelationship(int index);

  // The node becomes the last child; this node owns it from then on.
  using BAtree::appendChild;
  bool appendChild(SrNode* node);
  // Deletes the node with its subtree.
  void deleteTree();

  SrNode* firstChild() const;
  SrNode* nextSibling() const;

  // Sets the text of a TEXT node, the UID of a UIDREF node, the referenced SOP class UID of the
  // composite kinds; false for the other kinds.
  virtual bool setTextValue(const char* text);

  // Value Type, Relationship Type (unless 7), Concept Name Code Sequence (when the name is valid), and
  // the value, at the level of the dataset node. 10 for a null node; 8 when an element cannot be made.
  virtual int writeHeader(DCrecord* node) const;
  // writeHeader; a container then writes its children as a Content Sequence.
  virtual int write(DCrecord* node) const;
  // Reads the items of a Content Sequence element as children, recursively. Relationships by
  // reference (an item with a Referenced Content Item Identifier and no Value Type) are skipped. The
  // first failing item ends the reading with its status; the nodes read before it stay.
  virtual int readChildren(DCelement* contentSequence);
  // The value of this node's kind from a content item (lookups at the item's level).
  virtual int readValue(DCrecord* item);
  virtual int writeValue(DCrecord* node) const;

  // A node of the content item's kind (an item, or the top level of a document for the root) with
  // its relationship, concept name and value. 10 for a null item; 34 for an item whose value type or
  // relationship is not one of the texts; 8 out of memory; a failing value read gives its status.
  // *out is null on failure.
  static int createNode(DCrecord* item, SrNode** out);
  // A new node of a value type (null outside the table or out of memory).
  static SrNode* newOfType(int valueType);

 protected:
  explicit SrNode(int32_t valueType) : valueType_(valueType) {}

 private:
  int32_t valueType_;
  CodedEntry conceptName_;
  int32_t relationship_ = SR_NO_RELATIONSHIP;
};

class SrContainerNode : public SrNode {
 public:
  SrContainerNode() : SrNode(SR_CONTAINER) {}
  // 0 "SEPARATE" or 1 "CONTINUOUS"; other values give 0.
  void setContinuity(int continuity) { continuity_ = continuity == 1 ? 1 : 0; }
  int continuity() const { return continuity_; }
  const char* continuityName() const { return continuity_ == 1 ? "CONTINUOUS" : "SEPARATE"; }
  int write(DCrecord* node) const override;
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  int continuity_ = 0;
};

class SrTextNode : public SrNode {
 public:
  SrTextNode() : SrNode(SR_TEXT) {}
  bool setTextValue(const char* text) override;
  const std::string& text() const { return text_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  std::string text_;
};

class SrCodeNode : public SrNode {
 public:
  SrCodeNode() : SrNode(SR_CODE) {}
  void setValue(const CodedEntryBase& entry) { value_.assign(entry); }
  const CodedEntry& value() const { return value_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  CodedEntry value_;
};

// Numeric values are read only; writing one is not supported (status 10).
class SrNumNode : public SrNode {
 public:
  SrNumNode() : SrNode(SR_NUM) {}
  const std::string& numericValue() const { return value_; }
  const CodedEntry& units() const { return units_; }
  void setNumericValue(const char* text) { value_ = text ? text : ""; }
  void setUnits(const CodedEntryBase& entry) { units_.assign(entry); }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  std::string value_;
  CodedEntry units_;
};

class SrPNameNode : public SrNode {
 public:
  SrPNameNode() : SrNode(SR_PNAME) {}
  void setValue(const DCdataVrPN& name) { value_.assign(name); }
  const DCdataVrPN& value() const { return value_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  DCdataVrPN value_;
};

class SrDateNode : public SrNode {
 public:
  SrDateNode() : SrNode(SR_DATE) {}
  void setValue(const BAdate& date) { static_cast<BAdate&>(value_) = date; }
  const DCdataVrDA& value() const { return value_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  DCdataVrDA value_;
};

class SrTimeNode : public SrNode {
 public:
  SrTimeNode() : SrNode(SR_TIME) {}
  void setValue(const BAtime& time) { static_cast<BAtime&>(value_) = time; }
  const DCdataVrTM& value() const { return value_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  DCdataVrTM value_;
};

class SrDateTimeNode : public SrNode {
 public:
  SrDateTimeNode() : SrNode(SR_DATETIME) {}
  void setValue(const BAdateTime& value) { static_cast<BAdateTime&>(value_) = value; }
  const DCdataVrDT& value() const { return value_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  DCdataVrDT value_;
};

class SrUIDRefNode : public SrNode {
 public:
  SrUIDRefNode() : SrNode(SR_UIDREF) {}
  bool setTextValue(const char* text) override;
  const std::string& uid() const { return uid_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 private:
  std::string uid_;
};

class SrCompositeNode : public SrNode {
 public:
  SrCompositeNode() : SrNode(SR_COMPOSITE) {}
  // The referenced SOP class UID.
  bool setTextValue(const char* text) override;
  void setReferencedSopInstance(const char* uid) { sopInstance_ = uid ? uid : ""; }
  const std::string& referencedSopClass() const { return sopClass_; }
  const std::string& referencedSopInstance() const { return sopInstance_; }
  int readValue(DCrecord* item) override;
  int writeValue(DCrecord* node) const override;

 protected:
  explicit SrCompositeNode(int32_t valueType) : SrNode(valueType) {}

 private:
  std::string sopClass_;
  std::string sopInstance_;
};

class SrImageNode : public SrCompositeNode {
 public:
  SrImageNode() : SrCompositeNode(SR_IMAGE) {}
};

class SrWaveformNode : public SrCompositeNode {
 public:
  SrWaveformNode() : SrCompositeNode(SR_WAVEFORM) {}
};

// Spatial and temporal coordinates carry no value here: reading them succeeds, writing gives 10.
class SrSCoordNode : public SrNode {
 public:
  SrSCoordNode() : SrNode(SR_SCOORD) {}
  int readValue(DCrecord*) override { return DC_OK; }
  int writeValue(DCrecord*) const override { return DC_BAD_RECORD; }
};

class SrTCoordNode : public SrNode {
 public:
  SrTCoordNode() : SrNode(SR_TCOORD) {}
  int readValue(DCrecord*) override { return DC_OK; }
  int writeValue(DCrecord*) const override { return DC_BAD_RECORD; }
};

}  // namespace DCdata
