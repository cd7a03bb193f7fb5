-- The member upgrade asks, for each member, whether any account movement lies in a level's
-- amount range: a probe of this index instead of reading all of the member's movements.
CREATE INDEX ix_CustomerDetail_Customer_Amount ON CustomerDetail (Customer_ID, AmountTotal);
