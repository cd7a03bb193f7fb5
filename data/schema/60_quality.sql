-- Quality records: climate log, destruction, quality files, device acceptance,
-- adverse reactions and accidents, complaints, enquiries, herb review,
-- equipment and measuring instruments, rejection reports.

-- Storage-room climate log; the room is kept by number, not by name. No key.
CREATE TABLE Environment (
  Cabinet_ID @INT,
  Oper_ID @TEXT,
  RecDate @DATETIME,
  Temperature @REAL,
  Humidity @REAL,
  AfterTemp @REAL,
  AfterHumidity @REAL,
  ActionMemo @TEXT
);
CREATE INDEX ix_Environment_RecDate ON Environment (RecDate);
CREATE INDEX ix_Environment_Cabinet_ID ON Environment (Cabinet_ID, RecDate);

-- Destructions of unqualified stock; rows are never changed. No key. Oper_ID and Cabinet (who
-- recorded it, the place whose stock fell) are NULL in rows of older databases.
CREATE TABLE DestroyInfo (
  Drug_ID @INT,
  ProductNo @TEXT,
  Amount @REAL,
  Sum @REAL,
  Reason @TEXT,
  DTime @DATETIME,
  Site @TEXT,
  Mode @TEXT,
  Qopinion @TEXT,
  Copinion @TEXT,
  Mopinion @TEXT,
  FrmMan @TEXT,
  SupperMan @TEXT,
  price @REAL,
  Oper_ID @TEXT,
  Cabinet @TEXT
);
CREATE INDEX ix_DestroyInfo_Drug_ID ON DestroyInfo (Drug_ID);
CREATE INDEX ix_DestroyInfo_DTime ON DestroyInfo (DTime);

-- Quality file of a receipt batch; RecordID is the batch's Stock_Index.
CREATE TABLE QualityRecord (
  RecordID @TEXT PRIMARY KEY,
  Drug_ID @INT,
  Oper_ID @TEXT,
  QualityCheck @TEXT,
  LabelInfo @TEXT,
  effect @TEXT,
  QualityQuery @TEXT,
  VisitInfo @TEXT,
  QualityChanged @TEXT,
  PartCheckInfo @TEXT,
  StorageCheckInfo @TEXT,
  MakeDate @DATETIME
);
CREATE INDEX ix_QualityRecord_Drug_ID ON QualityRecord (Drug_ID);

-- Medical-device acceptance. VTime and StockDate are free text; CheckID is the
-- signing officer's Oper_ID. Concluson is spelled so by the screens.
CREATE TABLE MedicalHickeyInfo (
  AutoIndex @AUTO,
  Stock_Index @TEXT,
  Name @TEXT,
  Spec @TEXT,
  PassNo @TEXT,
  Mft @TEXT,
  Pass @TEXT,
  VTime @TEXT,
  RegistNo @TEXT,
  Num @REAL,
  Price @REAL,
  Concluson @TEXT,
  CheckID @TEXT,
  CheckDate @DATETIME,
  Supplyer @TEXT,
  Q @TEXT,
  StockDate @TEXT,
  XKZ @TEXT,
  DUnit @TEXT,
  PH @TEXT
);
CREATE INDEX ix_MedicalHickeyInfo_CheckDate ON MedicalHickeyInfo (CheckDate);
CREATE INDEX ix_MedicalHickeyInfo_CheckID ON MedicalHickeyInfo (CheckID);
CREATE INDEX ix_MedicalHickeyInfo_Stock_Index ON MedicalHickeyInfo (Stock_Index);

-- Adverse drug reaction reports. The times a customer gives are free text.
CREATE TABLE KickBackDrug (
  AutoIndex @AUTO,
  Drug_ID @INT,
  ProductNo @TEXT,
  Vtime @TEXT,
  BuyTime @TEXT,
  TakeTime @TEXT,
  TakeM @TEXT,
  Name @TEXT,
  Sex @TEXT,
  Age @INT,
  Address @TEXT,
  Tel @TEXT,
  OtherDrg @TEXT,
  OtherTakeM @TEXT,
  FindTime @TEXT,
  Symptom @TEXT,
  Result @TEXT,
  NoteTime @DATETIME,
  NoteMan @TEXT
);
CREATE INDEX ix_KickBackDrug_Drug_ID ON KickBackDrug (Drug_ID);

-- Quality accidents of the store.
CREATE TABLE Accident (
  autoindex @AUTO,
  Name @TEXT,
  Intro @TEXT,
  Reason @TEXT,
  Result @TEXT,
  Reporter @TEXT,
  ReportDate @DATETIME
);

-- Customer opinions and complaints with their handling. Age is kept as typed.
CREATE TABLE ReportInfo (
  AutoIndex @AUTO,
  Depart @TEXT,
  UserName @TEXT,
  Sex @TEXT,
  Age @TEXT,
  Tel @TEXT,
  Address @TEXT,
  ReportInfo @TEXT,
  AcceptMan @TEXT,
  AcceptDate @DATETIME,
  CheckInfo @TEXT,
  UserName1 @TEXT,
  Date1 @DATETIME,
  ZGBMYJ @TEXT,
  UserName2 @TEXT,
  Date2 @DATETIME,
  QYFZRYJ @TEXT,
  UserName3 @TEXT,
  Date3 @DATETIME
);

-- Quality enquiries about a drug.
CREATE TABLE QualityQry (
  AutoIndex @AUTO,
  Drug_ID @INT,
  frmPart @TEXT,
  Reason @TEXT,
  Circs @TEXT,
  Result @TEXT,
  QryDate @DATETIME,
  Date1 @DATETIME
);
CREATE INDEX ix_QualityQry_Drug_ID ON QualityQry (Drug_ID);

-- Herb dispensing reviews; No is the number of doses, Adress is spelled so by the screen.
CREATE TABLE HerbCheck (
  AutoIndex @AUTO,
  Name @TEXT,
  No @INT,
  Adress @TEXT,
  PrepareMan @TEXT,
  CheckMan @TEXT,
  CheckTime @DATETIME
);

-- Equipment file.
CREATE TABLE DeviceRecord (
  DeviceNo @AUTO,
  Oper_ID @TEXT,
  DeviceName @TEXT,
  DeviceSpec @TEXT,
  Manufacturer @TEXT,
  UseDepart @TEXT,
  StoreAddress @TEXT,
  maintainContent @TEXT,
  Status @TEXT
);
CREATE INDEX ix_DeviceRecord_Oper_ID ON DeviceRecord (Oper_ID);

-- Measuring instruments and their official verifications and periodic checks.
CREATE TABLE MeasureDev (
  DevNo @AUTO,
  DevName @TEXT,
  DevSpec @TEXT,
  UseDepart @TEXT,
  DNo @TEXT,
  MeasureArea @TEXT,
  FDZ @TEXT,
  Dj @TEXT,
  ZJ @TEXT
);

CREATE TABLE MeasureCheck (
  AutoIndex @AUTO,
  DevNo @INT,
  CheckDepart @TEXT,
  Certificate @TEXT,
  Validtime @TEXT,
  CheckTime @DATETIME,
  CheckBook @TEXT,
  CheckMan @TEXT
);
CREATE INDEX ix_MeasureCheck_DevNo ON MeasureCheck (DevNo);

CREATE TABLE DevCheckInfo (
  AutoIndex @AUTO,
  DevNo @INT,
  CheckDate @DATETIME,
  CheckCirce @TEXT,
  Concluson @TEXT,
  CheckMan @TEXT
);
CREATE INDEX ix_DevCheckInfo_DevNo ON DevCheckInfo (DevNo);

-- Rejection reports of refused deliveries; drug name and supplier are typed.
CREATE TABLE refuse (
  autoindex @AUTO,
  DrugName @TEXT,
  DrugSpec @TEXT,
  Amount @REAL,
  Cash @REAL,
  ProductNo @TEXT,
  Supplyer @TEXT,
  Manufacturer @TEXT,
  problem @TEXT,
  CheckDate1 @DATETIME,
  CheckMan1 @TEXT,
  Depart @TEXT,
  CheckDate2 @DATETIME,
  CheckMan2 @TEXT
);
