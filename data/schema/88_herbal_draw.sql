-- What the sale of a herbal compound draws from its components: one row per storage row the
-- settlement lowered for a compound's line (the batch, the place, the amount drawn and the
-- batch's retail price as allocated), written in the settlement's transaction. The compound's
-- own sale line (SaleDetail, no place) stays what the sale statistics count; these rows are the
-- components' sales that the warehouse change table and the movement ledger count. SaleTime is
-- the line's, so a clean-up of a period's sale lines takes their draws with them; Sale_Index is
-- the line's SaleDetail.AutoIndex. A return of a compound puts no component back (its
-- inspection finds no storage row of the compound), so no row here is ever taken back.
CREATE TABLE HerbalDrawInfo (
  AutoIndex @AUTO,
  Sale_Index @INT,
  TicketNo @TEXT,
  Herbal_ID @INT,
  Stock_Index @TEXT,
  Cabinet @TEXT,
  SaleTime @DATETIME,
  Amount @REAL,
  OutPrice @REAL
);
-- The change table by place and time (holding what its sums read beside the batch), and drug
-- by drug through the batch; the ledger and the clean-up by time. (A sale line's own draws are
-- looked for only when the clean-up deletes that one line: every index is a write per draw.)
CREATE INDEX ix_HerbalDrawInfo_Cabinet_SaleTime ON HerbalDrawInfo (Cabinet, SaleTime, Stock_Index, Amount, OutPrice);
CREATE INDEX ix_HerbalDrawInfo_Stock_Index ON HerbalDrawInfo (Stock_Index);
CREATE INDEX ix_HerbalDrawInfo_SaleTime ON HerbalDrawInfo (SaleTime);
